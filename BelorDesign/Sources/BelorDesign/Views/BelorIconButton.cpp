/*
 * A symbol button whose pointer and press events drive two animated values, a tile opacity and a
 * scale, that paintEvent combines. Both animations run only for the footer look; the plain look
 * keeps the scale at 1 and the opacity at 0, so the same paint code serves both.
 */
#include "BelorDesign/Views/BelorIconButton.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorMotion.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QPainter>

namespace vimo {

BelorIconButton::BelorIconButton(const QString& symbol, int pointSize, std::function<QColor()> color, QSize frame,
                                 Look look, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), pointSize_(pointSize), color_(std::move(color)), frame_(frame),
      look_(look) {
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // The size is pinned to the frame that sizeHint also returns, so neither the symbol nor the
    // press shrink can move its neighbours.
    setFixedSize(frame_);
    connect(this, &QAbstractButton::pressed, this, [this] { setPressedLook(true); });
    connect(this, &QAbstractButton::released, this, [this] { setPressedLook(false); });
    belorFollowAppearance(this, [] {});
}

void BelorIconButton::setPressedLook(bool pressed) {
    if (look_ != Look::footer)
        return;
    BelorMotion::animate(this, scale_, pressed ? 0.92 : 1.0, BelorAnimation::springSnappy(), [this](const QVariant& v) {
        scale_ = v.toReal();
        update();
    });
}

void BelorIconButton::enterEvent(QEnterEvent* e) {
    // The flag is kept for both looks, so isHovering() also works on a plain button, where no tile
    // appears.
    hovering_ = true;
    if (look_ == Look::footer)
        BelorMotion::animate(this, hoverOpacity_, 1.0, BelorAnimation::fadeQuick(), [this](const QVariant& v) {
            hoverOpacity_ = v.toReal();
            update();
        });
    QAbstractButton::enterEvent(e);
}

void BelorIconButton::leaveEvent(QEvent* e) {
    // The flag drops at once while the tile is still fading, so hoverOpacity() can stay above 0
    // for a moment after isHovering() turns false.
    hovering_ = false;
    if (look_ == Look::footer)
        BelorMotion::animate(this, hoverOpacity_, 0.0, BelorAnimation::fadeQuick(), [this](const QVariant& v) {
            hoverOpacity_ = v.toReal();
            update();
        });
    QAbstractButton::leaveEvent(e);
}

void BelorIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    p.translate(r.center());
    p.scale(scale_, scale_);
    p.translate(-r.center());
    if (look_ == Look::footer && hoverOpacity_ > 0)
        belorFillRoundedRect(p, r, 4, belorWithOpacity(BelorColors::surfaceTertiary().resolved(), hoverOpacity_));
    // The symbol's box is a little larger than its point size: 14 gives a square of 15.4, centred
    // in the frame.
    const qreal side = pointSize_ * 1.1;
    const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    // The colour function is called at every paint, so it can follow the appearance. An empty
    // function would throw when called, so black is used instead.
    BelorSymbol::paint(p, symbol_, box, QBrush(color_ ? color_() : QColor(Qt::black)));
    if (hasFocus()) {
        // Dropping the transform keeps the focus ring at full size during a press.
        p.resetTransform();
        belorStrokeRoundedRect(p, r, 4, BelorColors::accent(), 2);
    }
}

} // namespace vimo
