#include "Views/Shared/VimoGlyph.h"

#include <QLineF>
#include <QtMath>
#include <algorithm>

namespace vimo::VimoGlyph {

namespace {

// Rounds the corner at `corner` between the current point and `next` with a circular arc of radius `r`: a line to
// where the arc starts, then the arc (one cubic, as close to a circle as a cubic gets).
void cornerArc(QPainterPath& path, QPointF corner, QPointF next, qreal r) {
    const QPointF from = path.currentPosition();
    const QLineF in(corner, from), out(corner, next);
    if (r <= 0 || in.length() == 0 || out.length() == 0) {
        path.lineTo(corner);
        return;
    }
    const qreal between = qDegreesToRadians(in.angleTo(out));
    const qreal opening = std::min(between, 2 * M_PI - between); // the angle inside the corner
    if (opening <= 1e-9 || M_PI - opening <= 1e-9) {
        path.lineTo(corner);
        return;
    }
    const qreal reach = r / std::tan(opening / 2); // corner to each tangent point
    const QPointF dIn = (from - corner) / in.length(), dOut = (next - corner) / out.length();
    const QPointF start = corner + dIn * reach, end = corner + dOut * reach;
    const qreal turn = M_PI - opening;
    const qreal handle = 4.0 / 3.0 * std::tan(turn / 4) * r;
    path.lineTo(start);
    path.cubicTo(start - dIn * handle, end - dOut * handle, end);
}

// A rounded rectangle with continuous corners: each corner curve starts further along the edge than a circular
// arc of the same radius and eases into it, so the curvature has no jump where edge and corner meet.
void continuousRoundedRect(QPainterPath& path, const QRectF& r, qreal radius) {
    const qreal extent = std::min({radius * 1.528, r.width() / 2, r.height() / 2});
    const qreal pull = extent * 0.82; // how far each control point lies from the curve's end, towards the corner
    const qreal x0 = r.left(), x1 = r.right(), y0 = r.top(), y1 = r.bottom();
    path.moveTo(x0 + extent, y0);
    path.lineTo(x1 - extent, y0);
    path.cubicTo(x1 - extent + pull, y0, x1, y0 + extent - pull, x1, y0 + extent);
    path.lineTo(x1, y1 - extent);
    path.cubicTo(x1, y1 - extent + pull, x1 - extent + pull, y1, x1 - extent, y1);
    path.lineTo(x0 + extent, y1);
    path.cubicTo(x0 + extent - pull, y1, x0, y1 - extent + pull, x0, y1 - extent);
    path.lineTo(x0, y0 + extent);
    path.cubicTo(x0, y0 + extent - pull, x0 + extent - pull, y0, x0 + extent, y0);
    path.closeSubpath();
}

} // namespace

QPainterPath path(const QRectF& rect) {
    const qreal s = std::max<qreal>(0, std::min(rect.width(), rect.height()));
    const qreal u = s / 24;
    const qreal x0 = rect.center().x() - s / 2, y0 = rect.center().y() - s / 2;
    const qreal r = 2.5 * u;
    const auto at = [&](qreal x, qreal y) { return QPointF(x0 + x * u, y0 + y * u); };

    QPainterPath p;
    continuousRoundedRect(p, QRectF(at(8, 8), at(20, 20)), r);

    // The back card: the front card's outline moved 4 units up and left, drawn only outside the front card.
    p.moveTo(at(16, 8));
    cornerArc(p, at(16, 4), at(4, 4), r);
    cornerArc(p, at(4, 4), at(4, 16), r);
    cornerArc(p, at(4, 16), at(8, 16), r);
    p.lineTo(at(8, 16));
    return p;
}

} // namespace vimo::VimoGlyph
