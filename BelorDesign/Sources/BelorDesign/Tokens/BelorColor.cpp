/*
 * Holds the colour tokens and turns them into concrete colours when they are read. A token
 * function returns a pair of light and dark values; resolved asks BelorAppearance which side
 * applies, and resolve picks it. The surface token and the accent functions read palettes instead,
 * so they follow palette changes without being rebuilt. Without a QGuiApplication they fall back
 * to fixed values.
 */
#include "BelorDesign/Tokens/BelorColor.h"

#include "BelorDesign/Tokens/BelorAppearance.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>
#include <cmath>

namespace vimo {

QColor belorRgb(double r, double g, double b, double opacity) {
    QColor c;
    c.setRgbF(float(r), float(g), float(b), float(opacity));
    return c;
}

QColor belorRgb8(int r, int g, int b, double opacity) {
    return belorRgb(r / 255.0, g / 255.0, b / 255.0, opacity);
}

QColor belorWithOpacity(QColor c, double opacity) {
    // The alpha is scaled, so a colour that is already translucent gets fainter: 0.4 with an
    // opacity of 0.5 becomes 0.2.
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

namespace {
bool haveGuiApp() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

QColor BelorColor::resolve(bool dark) const {
    // For such a token the palette wins over the argument: resolve(true) under a light palette
    // gives the light window colour.
    if (followsWindowPalette && haveGuiApp()) {
        // The palette is the dark one whenever the appearance service answers dark.
        return QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
    }
    // The parameter hides the member of the same name, hence this->dark.
    return dark ? this->dark : light;
}

QColor BelorColor::resolved() const {
    // The first call also creates the appearance service, which may install its dark palette.
    return resolve(BelorAppearance::shared().isDark());
}

namespace BelorColors {

// Each token is a local static, built on first use, so it does not depend on the order in which
// other files initialise their globals. The variadic parameter is needed because commas inside
// braces split macro arguments, as in the surface token.
#define BELOR_TOKEN(name, ...)                                                                                         \
    const BelorColor& name() {                                                                                         \
        static const BelorColor token = __VA_ARGS__;                                                                   \
        return token;                                                                                                  \
    }

// The two fixed values serve only without a QGuiApplication. The dark one equals the window colour
// of BelorAppearance::darkPalette, so change both together.
BELOR_TOKEN(surface, BelorColor{belorRgb8(236, 236, 236), belorRgb8(50, 50, 52), true})
BELOR_TOKEN(surfaceSecondary, BelorColor::make(belorRgb(0.96, 0.96, 0.97), belorRgb(0.17, 0.17, 0.18)))
BELOR_TOKEN(surfaceTertiary, BelorColor::make(belorRgb(0.92, 0.92, 0.93), belorRgb(0.23, 0.23, 0.24)))
BELOR_TOKEN(text, BelorColor::make(belorRgb(0.11, 0.11, 0.12), belorRgb(0.96, 0.96, 0.97)))
BELOR_TOKEN(textSecondary, BelorColor::make(belorRgb(0.53, 0.53, 0.55), belorRgb(0.60, 0.60, 0.62)))
BELOR_TOKEN(separator, BelorColor::make(belorRgb(0.82, 0.82, 0.84, 0.2), belorRgb(0.33, 0.33, 0.35, 0.3)))
BELOR_TOKEN(border, BelorColor::make(belorRgb(0.82, 0.82, 0.84, 0.4), belorRgb(0.33, 0.33, 0.35, 0.5)))
BELOR_TOKEN(success, BelorColor::fixed(belorRgb(0.20, 0.78, 0.35)))
BELOR_TOKEN(warning, BelorColor::fixed(belorRgb(0.95, 0.75, 0.20)))
BELOR_TOKEN(danger, BelorColor::fixed(belorRgb(0.92, 0.26, 0.24)))
BELOR_TOKEN(textSubdued, BelorColor::make(belorRgb8(99, 99, 102), belorRgb8(174, 174, 178)))
BELOR_TOKEN(successText, BelorColor::make(belorRgb8(25, 122, 50), belorRgb8(51, 199, 89)))
BELOR_TOKEN(warningText, BelorColor::make(belorRgb8(138, 97, 0), belorRgb8(242, 191, 51)))
BELOR_TOKEN(dangerText, BelorColor::make(belorRgb8(185, 28, 28), belorRgb8(255, 157, 151)))
BELOR_TOKEN(dangerBackground, BelorColor::make(belorRgb8(235, 66, 61, 0.10), belorRgb8(235, 66, 61, 0.18)))

#undef BELOR_TOKEN

QColor accent() {
    if (haveGuiApp()) {
        const QColor c = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
        if (c.isValid())
            return c;
    }
    return belorRgb8(10, 132, 255);
}

QColor accent(const QWidget* widget) {
    if (!widget)
        return accent();
    // The Active group is read whatever the window's state, so the accent does not change when the
    // window loses focus.
    const QColor c = widget->palette().color(QPalette::Active, QPalette::Highlight);
    return c.isValid() ? c : accent();
}

QColor hierarchicalSecondary() {
    // The token is resolved first, so the result is a plain colour for the current appearance. Ask
    // again after a change instead of storing it.
    return belorWithOpacity(text().resolved(), 0.5);
}

QColor controlBackground() {
    return BelorAppearance::shared().isDark() ? belorRgb8(99, 99, 102) : QColor(Qt::white);
}

} // namespace BelorColors

} // namespace vimo
