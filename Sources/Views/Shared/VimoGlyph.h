#pragma once

#include <QPainterPath>
#include <QRectF>

namespace vimo {

// The product's line glyph: two stacked cards, the front one whole and the back one showing only where it sticks
// out above and to the left. Drawn on a 24-unit grid in the largest square centred in the rectangle; y grows
// downwards.
namespace VimoGlyph {

QPainterPath path(const QRectF& rect);

// The line width for a glyph `size` points wide whose stroke is given in grid units.
inline qreal lineWidth(qreal size, qreal stroke) {
    return stroke * size / 24.0;
}

} // namespace VimoGlyph
} // namespace vimo
