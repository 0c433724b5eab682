/*
 * Paints the mark in layers, back to front: the tile, the inner panel with its glow, the ring over
 * its shadow, then the two cards. Each measure is derived from the side length, so the static
 * painter serves the widget's own paint event and any other painter alike.
 */
#include "Views/Settings/Widgets/VimoMarkView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "Views/Settings/Logic/VimoMarkGeometry.h"
#include "Views/Shared/VimoColors.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vimo {

namespace G = VimoMarkGeometry;

VimoMarkView::VimoMarkView(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize VimoMarkView::sizeHint() const {
    // Rounded up so a fractional mark is not cut off: 22.5 gives a 23-pixel widget, and paintEvent
    // leaves 0.25 on each side.
    const int side = int(std::ceil(size_));
    return {side, side};
}

void VimoMarkView::paint(QPainter& p, QPointF origin, qreal s) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(origin);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0, 0, s, s), G::cornerRadius(s), G::cornerRadius(s));
    // Everything after this stays inside the rounded tile, including the ring's wide shadow
    // strokes.
    p.setClipPath(tile);
    p.fillRect(QRectF(0, 0, s, s), G::outer());

    QPainterPath inner;
    inner.addRoundedRect(G::innerRect(s), G::innerCornerRadius(s), G::innerCornerRadius(s));
    p.fillPath(inner, G::inner());
    const QColor bright = VimoColors::accentBright().resolved();
    QRadialGradient glow(QPointF(s / 2, s / 2), G::gradientRadius(s));
    glow.setColorAt(0, belorWithOpacity(bright, 0.30));
    glow.setColorAt(1, belorWithOpacity(bright, 0));
    p.fillPath(inner, glow);

    // The ring's soft shadow in the bright accent: a few wider, fainter strokes under it.
    const qreal ring = G::ringWidth(s), blur = G::glowRadius(s);
    p.setBrush(Qt::NoBrush);
    // Widest first: the strokes add 2, 4/3 and 2/3 of the blur to the ring's width. Where all
    // three overlap, their opacities of about 0.113 build up to about 0.30.
    for (int i = 3; i >= 1; --i) {
        p.setPen(QPen(belorWithOpacity(bright, 0.34 / 3), ring + 2 * blur * i / 3));
        p.drawPath(inner);
    }
    p.setPen(QPen(G::ring(), ring));
    p.drawPath(inner);

    const G::Glyph glyph = G::glyph(s);
    QLinearGradient ink(QPointF(0, glyph.box.top()), QPointF(0, glyph.box.bottom()));
    ink.setColorAt(0, bright);
    ink.setColorAt(1, G::inkDeep());
    const QPen pen(QBrush(ink), glyph.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    {
        // The back card stops where the front card, with its margin, lies over it.
        p.save();
        QPainterPath outside;
        outside.addRect(QRectF(0, 0, s, s));
        // Intersecting keeps the tile's clip, which the default operation would replace; the
        // restore below lifts the cut before the front card is stroked.
        p.setClipPath(outside.subtracted(glyph.gap), Qt::IntersectClip);
        p.strokePath(glyph.back, pen);
        p.restore();
    }
    p.strokePath(glyph.front, pen);
    p.restore();
}

void VimoMarkView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QPointF((width() - size_) / 2, (height() - size_) / 2), size_);
}

} // namespace vimo
