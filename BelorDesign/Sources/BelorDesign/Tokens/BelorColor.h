#pragma once

#include <QColor>

class QWidget;

namespace vimo {

// A colour with one value for the light and one for the dark appearance. Resolving asks the appearance service at
// the time of drawing, so nothing has to be rebuilt when the appearance changes.
struct BelorColor {
    QColor light;
    QColor dark;
    // The window background follows the application palette instead of fixed values.
    bool followsWindowPalette = false;

    static BelorColor fixed(const QColor& c) { return {c, c, false}; }
    static BelorColor make(const QColor& light, const QColor& dark) { return {light, dark, false}; }

    QColor resolve(bool dark) const;
    // Under the shared appearance service.
    QColor resolved() const;
    operator QColor() const { return resolved(); }

    bool operator==(const BelorColor&) const = default;
};

// sRGB colour from fractions and an opacity.
QColor belorRgb(double r, double g, double b, double opacity = 1.0);
// sRGB colour from 8-bit components and an opacity.
QColor belorRgb8(int r, int g, int b, double opacity = 1.0);
QColor belorWithOpacity(QColor c, double opacity);

// The library's colour tokens. Each is built once and the same object is returned on every read.
namespace BelorColors {
const BelorColor& surface();
const BelorColor& surfaceSecondary();
const BelorColor& surfaceTertiary();
const BelorColor& text();
const BelorColor& textSecondary();
const BelorColor& separator();
const BelorColor& border();
const BelorColor& success();
const BelorColor& warning();
const BelorColor& danger();
const BelorColor& textSubdued();
const BelorColor& successText();
const BelorColor& warningText();
const BelorColor& dangerText();
const BelorColor& dangerBackground();

// Not tokens: the desktop's accent colour (palette highlight) and the hierarchical secondary foreground.
QColor accent();
// The accent in effect at `widget`: its palette's highlight, which a window may set for everything inside it.
QColor accent(const QWidget* widget);
QColor hierarchicalSecondary();
// The platform's control background (the selected tile of the segmented switch).
QColor controlBackground();
} // namespace BelorColors

} // namespace vimo
