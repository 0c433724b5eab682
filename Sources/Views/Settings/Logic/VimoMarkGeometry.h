#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

namespace vimo {

// The measures of the product mark, a tile of side `size`: two overlapping rounded cards on a dark rounded square.
// Everything follows from the side alone, so the mark scales to any size.
namespace VimoMarkGeometry {

struct Glyph {
    QPainterPath back;  // the card at the box's top-leading corner
    QPainterPath front; // the card at the box's bottom-trailing corner
    QPainterPath gap;   // the front card with its margin, where the back card is not drawn
    qreal lineWidth = 0;
    QRectF box;
};

Glyph glyph(qreal size);

qreal cornerRadius(qreal size); // of the tile
QRectF innerRect(qreal size);   // the inner square, inset from the tile
qreal innerCornerRadius(qreal size);
qreal ringWidth(qreal size); // at least 1
qreal glowRadius(qreal size);
qreal gradientRadius(qreal size); // of the inner square's glow

// The four fixed colours of the tile, ring and glyph ink.
QColor outer();
QColor inner();
QColor ring();
QColor inkDeep();

} // namespace VimoMarkGeometry

} // namespace vimo
