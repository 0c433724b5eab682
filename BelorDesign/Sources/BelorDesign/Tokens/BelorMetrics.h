#pragma once

#include <QColor>
#include <QEasingCurve>

class QGraphicsEffect;
class QWidget;

namespace vimo {

// Spacing scale in logical pixels.
namespace BelorSpace {
inline constexpr qreal space2 = 2;
inline constexpr qreal space4 = 4;
inline constexpr qreal space8 = 8;
inline constexpr qreal space12 = 12;
inline constexpr qreal space16 = 16;
inline constexpr qreal space20 = 20;
inline constexpr qreal space24 = 24;
} // namespace BelorSpace

// Corner radii.
namespace BelorRadius {
inline constexpr qreal small = 4;
inline constexpr qreal medium = 8;
inline constexpr qreal large = 12;
} // namespace BelorRadius

struct BelorShadow {
    QColor color;
    qreal radius = 0;
    qreal x = 0;
    qreal y = 0;

    static const BelorShadow& subtle();
    static const BelorShadow& medium();
    static const BelorShadow& thumb();

    bool operator==(const BelorShadow&) const = default;
};

// Applies the shadow to a widget as its graphics effect (colour, blur radius and offset unchanged).
void belorShadow(QWidget* widget, const BelorShadow& shadow);

// An animation curve: a duration and an easing. The springs are approximated by an easing with the same response
// time and about the same overshoot as the damping fraction gives.
struct BelorAnimation {
    int durationMs = 0;
    QEasingCurve easing;

    static const BelorAnimation& springSnappy();
    static const BelorAnimation& springGentle();
    static const BelorAnimation& springBouncy();
    static const BelorAnimation& fadeQuick();
    static const BelorAnimation& fadeSmooth();
};

} // namespace vimo
