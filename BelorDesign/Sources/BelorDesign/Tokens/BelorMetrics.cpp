/*
 * Builds the shared shadow and animation presets and puts a shadow on a widget. Each preset is a
 * function-local static, made on first call and handed out by const reference, so callers share
 * one instance.
 */
#include "BelorDesign/Tokens/BelorMetrics.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>

namespace vimo {

namespace {
QColor black(double opacity) {
    QColor c(Qt::black);
    c.setAlphaF(float(opacity));
    return c;
}

// A spring's overshoot grows as its damping fraction falls; OutBack's amplitude gives about the same look.
BelorAnimation spring(double response, double damping) {
    // A damping of 1 gives no overshoot. For springSnappy, response 0.3 and damping 0.75 become
    // about 360 ms with an overshoot of 1.0; springBouncy's 0.4 and 0.6 become about 480 ms and
    // 1.6.
    QEasingCurve curve(QEasingCurve::OutBack);
    curve.setOvershoot(qreal((1.0 - damping) * 4.0));
    return {int(response * 1000.0 * 1.2), curve};
}
} // namespace

const BelorShadow& BelorShadow::subtle() {
    static const BelorShadow s{black(0.05), 2, 0, 1};
    return s;
}
const BelorShadow& BelorShadow::medium() {
    static const BelorShadow s{black(0.1), 8, 0, 2};
    return s;
}
const BelorShadow& BelorShadow::thumb() {
    static const BelorShadow s{black(0.18), 3, 0, 1};
    return s;
}

void belorShadow(QWidget* widget, const BelorShadow& shadow) {
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setColor(shadow.color);
    effect->setBlurRadius(shadow.radius *
                          2); // Qt's blur radius is the full spread, the token's is the sigma-like radius
    effect->setOffset(shadow.x, shadow.y);
    // The widget takes ownership and deletes the effect it had before, so a second call replaces
    // the shadow instead of adding one. `widget` must not be null.
    widget->setGraphicsEffect(effect);
}

const BelorAnimation& BelorAnimation::springSnappy() {
    static const BelorAnimation a = spring(0.3, 0.75);
    return a;
}
const BelorAnimation& BelorAnimation::springGentle() {
    static const BelorAnimation a = spring(0.5, 0.8);
    return a;
}
const BelorAnimation& BelorAnimation::springBouncy() {
    static const BelorAnimation a = spring(0.4, 0.6);
    return a;
}
const BelorAnimation& BelorAnimation::fadeQuick() {
    static const BelorAnimation a{150, QEasingCurve(QEasingCurve::OutQuad)};
    return a;
}
const BelorAnimation& BelorAnimation::fadeSmooth() {
    static const BelorAnimation a{300, QEasingCurve(QEasingCurve::InOutQuad)};
    return a;
}

} // namespace vimo
