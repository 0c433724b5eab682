/*
 * Computes the mark's shapes and lengths as fixed shares of the tile's side and holds no state.
 * glyph() places both cards and the gap in the tile's own coordinates, from its top left corner.
 */
#include "Views/Settings/Logic/VimoMarkGeometry.h"

#include <algorithm>

namespace vimo::VimoMarkGeometry {

namespace {
QPainterPath roundedSquare(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}
} // namespace

Glyph glyph(qreal s) {
    const qreal b = 0.58 * s;
    // For s = 100, b is 58 and c 40.6: the box runs from 21 to 79, the back square from 21 to 61.6
    // and the front one from 38.4 to 79.
    const qreal c = 0.7 * b, r = 0.17 * b, w = 0.078 * b, margin = 0.065 * b;
    const QRectF box((s - b) / 2, (s - b) / 2, b, b);
    const QRectF backSquare(box.topLeft(), QSizeF(c, c));
    const QRectF frontSquare(box.right() - c, box.bottom() - c, c, c);
    Glyph g;
    g.box = box;
    g.lineWidth = w;
    // Inset by half the line, so the stroke stays inside each card's square.
    g.back = roundedSquare(backSquare.adjusted(w / 2, w / 2, -w / 2, -w / 2), r);
    g.front = roundedSquare(frontSquare.adjusted(w / 2, w / 2, -w / 2, -w / 2), r);
    // The radius grows by the same distance as the outline moves out, so the corners stay
    // concentric.
    g.gap = roundedSquare(frontSquare.adjusted(-margin, -margin, margin, margin), r + w / 2 + margin);
    return g;
}

qreal cornerRadius(qreal s) {
    return 0.2237 * s;
}
QRectF innerRect(qreal s) {
    const qreal inset = 0.087 * s;
    return QRectF(inset, inset, s - 2 * inset, s - 2 * inset);
}
qreal innerCornerRadius(qreal s) {
    return 0.135 * s;
}
qreal ringWidth(qreal s) {
    // The floor applies below a side of about 54; at 72 the ring is 1.332 wide.
    return std::max<qreal>(1.0, 0.0185 * s);
}
qreal glowRadius(qreal s) {
    return 0.028 * s;
}
qreal gradientRadius(qreal s) {
    return 0.46 * s;
}

QColor outer() {
    return QColor::fromRgbF(0.098f, 0.102f, 0.118f);
}
QColor inner() {
    return QColor::fromRgbF(0.067f, 0.071f, 0.075f);
}
QColor ring() {
    return QColor::fromRgbF(0.07f, 0.345f, 0.31f);
}
QColor inkDeep() {
    return QColor::fromRgbF(0.078f, 0.722f, 0.651f);
}

} // namespace vimo::VimoMarkGeometry
