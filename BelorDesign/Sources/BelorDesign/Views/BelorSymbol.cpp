/*
 * Draws named symbols as vector shapes and shows one of them in a widget. paint() centres a square
 * in the caller's box, picks a branch by name and builds paths in a 0..1 unit square, which
 * strokeUnit and fillUnit scale onto that square. names() is a separate list that feeds isKnown(),
 * so a symbol has to be added both there and as a branch of paint(). BelorSymbolView holds the
 * name, brush and scale; its setters only store and request a repaint, and paintEvent hands the
 * current state to paint().
 */
#include "BelorDesign/Views/BelorSymbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTransform>

namespace vimo {

namespace BelorSymbol {

namespace {
QPainterPath circle(const QRectF& r) {
    QPainterPath p;
    p.addEllipse(r);
    return p;
}

// Paths in a 0..1 unit square; `stroke` is in units too.
void strokeUnit(QPainter& p, const QRectF& box, const QPainterPath& path, const QBrush& brush, qreal width) {
    // Save and restore keep the scaling from piling up when a branch strokes several paths. The
    // pen is scaled with the path, so a width of 0.085 in a 20 pixel box comes out 1.7 pixels
    // wide.
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width(), box.height());
    QPen pen(brush, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

// The brush is scaled along with the path, so a gradient given from 0 to 1 spans the whole box,
// not just the shape being filled.
void fillUnit(QPainter& p, const QRectF& box, const QPainterPath& path, const QBrush& brush) {
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width(), box.height());
    p.fillPath(path, brush);
    p.restore();
}

// The path stays open, so callers can add further separate strokes to it with moveTo.
QPainterPath line(QPointF a, QPointF b) {
    QPainterPath p(a);
    p.lineTo(b);
    return p;
}

QPainterPath cross(qreal inset) {
    QPainterPath p = line({inset, inset}, {1 - inset, 1 - inset});
    p.moveTo(1 - inset, inset);
    p.lineTo(inset, 1 - inset);
    return p;
}

// Drawn clockwise from the top point and mirrored about x = 0.5, so a number changed on one side
// needs its counterpart changed too, such as 0.86 and 0.14.
QPainterPath shieldOutline() {
    QPainterPath shield(QPointF(0.5, 0.06));
    shield.lineTo(0.86, 0.2);
    shield.lineTo(0.86, 0.46);
    shield.cubicTo(0.86, 0.7, 0.7, 0.86, 0.5, 0.94);
    shield.cubicTo(0.3, 0.86, 0.14, 0.7, 0.14, 0.46);
    shield.lineTo(0.14, 0.2);
    shield.closeSubpath();
    return shield;
}

// The outer circle of the ringed symbols.
QPainterPath ring() {
    // The inset leaves room for half the pen: at the wider normal stroke of 0.11 the outer edge
    // lies at 0.06 - 0.055 = 0.005, still inside the unit square.
    return circle(QRectF(0.06, 0.06, 0.88, 0.88));
}

// Shared by the circle, the shield and the filled square, so its extent has to fit inside all
// three.
QPainterPath check() {
    QPainterPath p(QPointF(0.3, 0.52));
    p.lineTo(0.45, 0.67);
    p.lineTo(0.72, 0.36);
    return p;
}

} // namespace

const QStringList& names() {
    static const QStringList list{
        "magnifyingglass",
        "xmark.circle.fill",
        "exclamationmark.triangle",
        "exclamationmark.circle",
        "info.circle",
        "checkmark.circle",
        "xmark.octagon",
        "circle",
        "pencil",
        "arrow.uturn.backward",
        "square",
        "checkmark.square.fill",
        "gearshape",
        "power",
        "doc.on.clipboard",
        "sparkles",
        "lock",
        "clock",
        "keyboard",
        "hand.raised",
        "square.on.square",
        "checkmark.shield",
        "checkmark",
        "pin",
        "square.3.layers.3d",
        "doc",
        "link",
        "paintpalette",
        "text.alignleft",
        "laptopcomputer.and.iphone",
        "photo",
        "pause",
        "eye",
        "eye.slash",
        "shield",
        "square.stack.3d.up",
        "curlybraces.square",
        "line.3.horizontal.decrease",
        "arrow.down.circle",
        "wrench",
        "envelope",
        "square.grid.2x2",
        "xmark.circle",
        "arrow.left.arrow.right",
    };
    return list;
}

bool isKnown(const QString& name) {
    // Built once, on the first call. Both iterators must belong to the same list, which holds
    // because names() returns a reference to its static list and not a copy.
    static const QSet<QString> known(names().cbegin(), names().cend());
    return known.contains(name);
}

void paint(QPainter& p, const QString& name, const QRectF& box, const QBrush& brush) {
    // Matched by the restore at the end, so the caller's painter keeps its own render hints, pen
    // and font.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the size, so shapes are never stretched. A box of 20 by 12 at the
    // origin gives s = 12 and a square starting at (4, 0).
    const qreal s = std::min(box.width(), box.height());
    const QRectF sq(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    // At 12 pixels this gives a line of 1.32 pixels, where 0.085 would give only 1.02.
    const qreal w = s < 14 ? 0.11 : 0.085; // stroke in units: thicker when small so it stays visible
    // Every symbol is drawn in the unit square with the one brush; `weight` makes a stroke heavier than the pen.
    const auto stroke = [&](const QPainterPath& path, qreal weight = 1) { strokeUnit(p, sq, path, brush, w * weight); };
    const auto fill = [&](const QPainterPath& path) { fillUnit(p, sq, path, brush); };
    if (name == "magnifyingglass") {
        // The lens has its centre at 0.39 and a radius of 0.29, so its edge on the diagonal is
        // near 0.595. The handle starts at 0.61, close enough for the two strokes to merge.
        QPainterPath path = circle(QRectF(0.1, 0.1, 0.58, 0.58));
        path.moveTo(0.61, 0.61);
        path.lineTo(0.9, 0.9);
        stroke(path, 1.2);
    } else if (name == "xmark.circle.fill") {
        // The cross is turned into an outline and cut out of the disc, so the background shows
        // through it and no second colour is needed. Its width is fixed at 0.1 and doesn't follow
        // w.
        QPainterPath disc = circle(QRectF(0.04, 0.04, 0.92, 0.92));
        QPainterPathStroker st;
        st.setWidth(0.1);
        st.setCapStyle(Qt::RoundCap);
        fill(disc.subtracted(st.createStroke(cross(0.33))));
    } else if (name == "exclamationmark.triangle") {
        QPainterPath tri(QPointF(0.5, 0.08));
        tri.lineTo(0.95, 0.88);
        tri.lineTo(0.05, 0.88);
        tri.closeSubpath();
        stroke(tri);
        stroke(line({0.5, 0.38}, {0.5, 0.6}));
        fill(circle(QRectF(0.45, 0.68, 0.1, 0.1)));
    } else if (name == "exclamationmark.circle") {
        stroke(ring());
        stroke(line({0.5, 0.26}, {0.5, 0.56}));
        fill(circle(QRectF(0.45, 0.66, 0.1, 0.1)));
    } else if (name == "info.circle") {
        stroke(ring());
        stroke(line({0.5, 0.45}, {0.5, 0.74}));
        fill(circle(QRectF(0.45, 0.25, 0.1, 0.1)));
    } else if (name == "checkmark.circle") {
        stroke(ring());
        stroke(check());
    } else if (name == "xmark.octagon") {
        QPainterPath oct;
        for (int i = 0; i < 8; ++i) {
            // Starting at 22.5 degrees puts flat edges, not corners, at the top, bottom and sides.
            // The first corner is at about (0.916, 0.672).
            const qreal a = (22.5 + 45 * i) * M_PI / 180;
            const QPointF pt(0.5 + 0.45 * std::cos(a), 0.5 + 0.45 * std::sin(a));
            i == 0 ? oct.moveTo(pt) : oct.lineTo(pt);
        }
        oct.closeSubpath();
        stroke(oct);
        stroke(cross(0.34));
    } else if (name == "circle") {
        stroke(circle(QRectF(0.08, 0.08, 0.84, 0.84)));
    } else if (name == "pencil") {
        QPainterPath pen(QPointF(0.18, 0.82));
        pen.lineTo(0.24, 0.62);
        pen.lineTo(0.68, 0.18);
        pen.lineTo(0.82, 0.32);
        pen.lineTo(0.38, 0.76);
        pen.closeSubpath();
        stroke(pen);
    } else if (name == "arrow.uturn.backward") {
        QPainterPath a(QPointF(0.3, 0.2));
        a.lineTo(0.12, 0.38);
        a.lineTo(0.3, 0.56);
        // Goes back to the tip of the arrowhead to start the shaft there.
        a.moveTo(0.12, 0.38);
        a.lineTo(0.62, 0.38);
        // Qt counts angles counter-clockwise from the right, so 90 with a sweep of -180 runs from
        // the top of the circle round its right side to the bottom, at (0.63, 0.8).
        a.arcTo(QRectF(0.42, 0.38, 0.42, 0.42), 90, -180);
        a.lineTo(0.45, 0.8);
        stroke(a);
    } else if (name == "square") {
        QPainterPath r;
        r.addRoundedRect(QRectF(0.1, 0.1, 0.8, 0.8), 0.18, 0.18);
        stroke(r);
    } else if (name == "checkmark.square.fill") {
        QPainterPath r;
        r.addRoundedRect(QRectF(0.08, 0.08, 0.84, 0.84), 0.18, 0.18);
        QPainterPathStroker st;
        st.setWidth(0.11);
        st.setCapStyle(Qt::RoundCap);
        st.setJoinStyle(Qt::RoundJoin);
        // The check is a hole in the square, as the cross is in the filled circle.
        fill(r.subtracted(st.createStroke(check())));
    } else if (name == "square.on.square") {
        // Two cards; the back one's outline stops short of the front one.
        const QRectF front(0.32, 0.32, 0.6, 0.6);
        QPainterPath back;
        back.addRoundedRect(QRectF(0.08, 0.08, 0.6, 0.6), 0.14, 0.14);
        QPainterPathStroker st;
        // This outline is filled, not drawn with the pen, so it takes w itself to match the stroke
        // of the front card.
        st.setWidth(w);
        st.setJoinStyle(Qt::RoundJoin);
        QPainterPath gap;
        // Half a pen of this margin lies under the front card's own stroke, which leaves one pen
        // width clear. With w = 0.085 the gap starts at 0.1925 and the front stroke at 0.2775.
        gap.addRoundedRect(front.adjusted(-w * 1.5, -w * 1.5, w * 1.5, w * 1.5), 0.16, 0.16);
        fill(st.createStroke(back).subtracted(gap));
        QPainterPath card;
        card.addRoundedRect(front, 0.14, 0.14);
        stroke(card);
    } else if (name == "shield" || name == "checkmark.shield") {
        // The outline is common to both names; only the longer one adds the check.
        stroke(shieldOutline());
        if (name == "checkmark.shield")
            stroke(check());
    } else if (name == "checkmark") {
        QPainterPath tick(QPointF(0.16, 0.54));
        tick.lineTo(0.4, 0.76);
        tick.lineTo(0.84, 0.26);
        stroke(tick, 1.3);
    } else if (name == "pin") {
        // A push pin: round head, short collar, needle.
        QPainterPath pin = circle(QRectF(0.3, 0.06, 0.4, 0.4));
        pin.moveTo(0.24, 0.5);
        pin.lineTo(0.76, 0.5);
        pin.moveTo(0.5, 0.5);
        pin.lineTo(0.5, 0.94);
        stroke(pin);
    } else if (name == "square.3.layers.3d") {
        QPainterPath layers(QPointF(0.5, 0.1));
        layers.lineTo(0.92, 0.3);
        layers.lineTo(0.5, 0.5);
        layers.lineTo(0.08, 0.3);
        layers.closeSubpath();
        // The lower layers show just their front edges: for y = 0.5 the line goes from (0.08, 0.5)
        // down to (0.5, 0.7) and up to (0.92, 0.5).
        for (const qreal y : {0.5, 0.7}) {
            layers.moveTo(0.08, y);
            layers.lineTo(0.5, y + 0.2);
            layers.lineTo(0.92, y);
        }
        stroke(layers);
    } else if (name == "doc") {
        QPainterPath page(QPointF(0.2, 0.06));
        page.lineTo(0.58, 0.06);
        page.lineTo(0.8, 0.28);
        page.lineTo(0.8, 0.94);
        page.lineTo(0.2, 0.94);
        page.closeSubpath();
        page.moveTo(0.58, 0.06);
        page.lineTo(0.58, 0.28);
        page.lineTo(0.8, 0.28);
        stroke(page);
    } else if (name == "link") {
        // Two chain links on the diagonal.
        QPainterPath links;
        // The links are laid out level first, overlapping from x = 0.44 to 0.56, and turned
        // afterwards.
        links.addRoundedRect(QRectF(0.02, 0.37, 0.54, 0.26), 0.13, 0.13);
        links.addRoundedRect(QRectF(0.44, 0.37, 0.54, 0.26), 0.13, 0.13);
        QTransform t;
        // These steps reach the points in reverse order: the centre moves to the origin, the links
        // turn, then they move back. Without the two shifts they would turn about the corner of
        // the square. With y pointing down, -45 raises the right end.
        t.translate(0.5, 0.5);
        t.rotate(-45);
        t.translate(-0.5, -0.5);
        stroke(t.map(links));
    } else if (name == "paintpalette") {
        QPainterPath board(QPointF(0.5, 0.08));
        board.cubicTo(0.8, 0.08, 0.94, 0.3, 0.92, 0.5);
        board.cubicTo(0.9, 0.7, 0.74, 0.64, 0.64, 0.72);
        board.cubicTo(0.56, 0.8, 0.66, 0.92, 0.5, 0.92);
        board.cubicTo(0.24, 0.92, 0.08, 0.72, 0.08, 0.5);
        board.cubicTo(0.08, 0.26, 0.26, 0.08, 0.5, 0.08);
        stroke(board);
        for (const QPointF& dot : {QPointF(0.3, 0.42), QPointF(0.48, 0.27), QPointF(0.7, 0.36), QPointF(0.3, 0.66)})
            fill(circle(QRectF(dot.x() - 0.065, dot.y() - 0.065, 0.13, 0.13)));
    } else if (name == "text.alignleft") {
        QPainterPath lines;
        // Right ends of the four lines, from top to bottom at y = 0.2, 0.4, 0.6 and 0.8.
        const qreal ends[] = {0.9, 0.66, 0.9, 0.54};
        for (int i = 0; i < 4; ++i) {
            lines.moveTo(0.1, 0.2 + 0.2 * i);
            lines.lineTo(ends[i], 0.2 + 0.2 * i);
        }
        stroke(lines);
    } else if (name == "laptopcomputer.and.iphone") {
        QPainterPath devices;
        devices.addRoundedRect(QRectF(0.1, 0.2, 0.52, 0.42), 0.05, 0.05);
        devices.moveTo(0.02, 0.74);
        devices.lineTo(0.64, 0.74);
        devices.addRoundedRect(QRectF(0.72, 0.36, 0.24, 0.46), 0.06, 0.06);
        stroke(devices);
    } else if (name == "photo") {
        QPainterPath frame;
        frame.addRoundedRect(QRectF(0.06, 0.16, 0.88, 0.68), 0.1, 0.1);
        frame.moveTo(0.14, 0.74);
        frame.lineTo(0.38, 0.5);
        frame.lineTo(0.58, 0.7);
        frame.lineTo(0.7, 0.58);
        frame.lineTo(0.86, 0.74);
        stroke(frame);
        fill(circle(QRectF(0.62, 0.28, 0.13, 0.13)));
    } else if (name == "pause") {
        QPainterPath bars = line({0.34, 0.2}, {0.34, 0.8});
        bars.moveTo(0.66, 0.2);
        bars.lineTo(0.66, 0.8);
        stroke(bars, 1.6);
    } else if (name == "eye" || name == "eye.slash") {
        QPainterPath lids(QPointF(0.04, 0.5));
        // A quadratic curve gets only halfway to its control point, so the lids peak at y = 0.26
        // and 0.74, not at 0.02 and 0.98.
        lids.quadTo(0.5, 0.02, 0.96, 0.5);
        lids.quadTo(0.5, 0.98, 0.04, 0.5);
        stroke(lids);
        stroke(circle(QRectF(0.38, 0.38, 0.24, 0.24)));
        if (name == "eye.slash")
            stroke(line({0.14, 0.1}, {0.86, 0.9}));
    } else if (name == "square.stack.3d.up") {
        // Three stacked layers seen from above, the top one whole.
        QPainterPath top(QPointF(0.5, 0.1));
        top.lineTo(0.9, 0.3);
        top.lineTo(0.5, 0.5);
        top.lineTo(0.1, 0.3);
        top.closeSubpath();
        QPainterPath lower(QPointF(0.1, 0.5));
        lower.lineTo(0.5, 0.7);
        lower.lineTo(0.9, 0.5);
        lower.moveTo(0.1, 0.7);
        lower.lineTo(0.5, 0.9);
        lower.lineTo(0.9, 0.7);
        stroke(top);
        stroke(lower);
    } else if (name == "curlybraces.square") {
        QPainterPath r;
        r.addRoundedRect(QRectF(0.08, 0.08, 0.84, 0.84), 0.18, 0.18);
        // A pair of braces inside the square.
        QPainterPath braces(QPointF(0.42, 0.26));
        // The right brace repeats these points mirrored about x = 0.5, for example 0.42 as 0.58,
        // so the two have to be edited together.
        braces.quadTo(0.32, 0.26, 0.34, 0.38);
        braces.quadTo(0.35, 0.5, 0.26, 0.5);
        braces.quadTo(0.35, 0.5, 0.34, 0.62);
        braces.quadTo(0.32, 0.74, 0.42, 0.74);
        braces.moveTo(0.58, 0.26);
        braces.quadTo(0.68, 0.26, 0.66, 0.38);
        braces.quadTo(0.65, 0.5, 0.74, 0.5);
        braces.quadTo(0.65, 0.5, 0.66, 0.62);
        braces.quadTo(0.68, 0.74, 0.58, 0.74);
        stroke(r);
        stroke(braces);
    } else if (name == "gearshape") {
        stroke(circle(QRectF(0.32, 0.32, 0.36, 0.36)));
        QPainterPath teeth;
        // Eight short spokes, 45 degrees apart, stand around a hub of radius 0.18. The first
        // points right, from (0.8, 0.5) to (0.94, 0.5).
        for (int i = 0; i < 8; ++i) {
            const qreal a = 45 * i * M_PI / 180;
            teeth.moveTo(0.5 + 0.3 * std::cos(a), 0.5 + 0.3 * std::sin(a));
            teeth.lineTo(0.5 + 0.44 * std::cos(a), 0.5 + 0.44 * std::sin(a));
        }
        stroke(teeth, 1.6);
    } else if (name == "power") {
        QPainterPath arc;
        // Moves to the start of the arc first, as arcTo would otherwise draw a line to it from the
        // origin. The sweep goes from 120 degrees to 420, which is 60, and leaves a gap of 60
        // degrees for the vertical bar.
        arc.arcMoveTo(QRectF(0.12, 0.14, 0.76, 0.76), 120);
        arc.arcTo(QRectF(0.12, 0.14, 0.76, 0.76), 120, 300); // open at the top
        stroke(arc);
        stroke(line({0.5, 0.06}, {0.5, 0.46}));
    } else if (name == "doc.on.clipboard" || name == "keyboard" || name == "lock" || name == "clock" ||
               name == "sparkles" || name == "hand.raised") {
        // These symbols need only one path at normal weight, so each case just fills r and the
        // stroke at the end serves them all.
        QPainterPath r;
        if (name == "clock") {
            r = circle(QRectF(0.08, 0.08, 0.84, 0.84));
            r.moveTo(0.5, 0.25);
            r.lineTo(0.5, 0.5);
            r.lineTo(0.68, 0.62);
        } else if (name == "lock") {
            r.addRoundedRect(QRectF(0.18, 0.45, 0.64, 0.45), 0.08, 0.08);
            r.moveTo(0.32, 0.45);
            r.arcTo(QRectF(0.32, 0.1, 0.36, 0.5), 180, -180);
        } else if (name == "keyboard") {
            r.addRoundedRect(QRectF(0.05, 0.25, 0.9, 0.5), 0.08, 0.08);
            for (int i = 0; i < 4; ++i) {
                // The strokes are just 0.01 long, so the round caps turn them into dots, at x =
                // 0.2, 0.4, 0.6 and 0.8.
                r.moveTo(0.2 + 0.2 * i, 0.4);
                r.lineTo(0.21 + 0.2 * i, 0.4);
            }
            r.moveTo(0.3, 0.6);
            r.lineTo(0.7, 0.6);
        } else if (name == "sparkles") {
            r.moveTo(0.45, 0.1);
            // The control points lie near the centre and pull each side inwards, which makes the
            // star's four points sharp.
            r.quadTo(0.5, 0.45, 0.85, 0.5);
            r.quadTo(0.5, 0.55, 0.45, 0.9);
            r.quadTo(0.4, 0.55, 0.05, 0.5);
            r.quadTo(0.4, 0.45, 0.45, 0.1);
        } else if (name == "hand.raised") {
            r.addRoundedRect(QRectF(0.25, 0.15, 0.5, 0.75), 0.2, 0.2);
        } else {
            // Just doc.on.clipboard gets here. A name added to the outer condition without its own
            // case above would be drawn as a clipboard too.
            r.addRoundedRect(QRectF(0.18, 0.15, 0.64, 0.78), 0.08, 0.08);
            r.addRoundedRect(QRectF(0.36, 0.07, 0.28, 0.16), 0.05, 0.05);
        }
        stroke(r);
    } else if (name == "line.3.horizontal.decrease") {
        QPainterPath r = line({0.08, 0.26}, {0.92, 0.26});
        r.moveTo(0.24, 0.5);
        r.lineTo(0.76, 0.5);
        r.moveTo(0.4, 0.74);
        r.lineTo(0.6, 0.74);
        stroke(r);
    } else if (name == "arrow.down.circle") {
        QPainterPath r = ring();
        r.moveTo(0.5, 0.26);
        r.lineTo(0.5, 0.72);
        r.moveTo(0.32, 0.55);
        r.lineTo(0.5, 0.73);
        r.lineTo(0.68, 0.55);
        stroke(r);
    } else if (name == "wrench") {
        // A handle from the lower left to an open jaw at the upper right.
        QPainterPath r = line({0.14, 0.86}, {0.52, 0.48});
        r.moveTo(0.52, 0.48);
        // The arc starts at its lower left, about (0.524, 0.476), where the handle ends. It sweeps
        // counter-clockwise to 495 degrees, which is 135, and leaves the quarter between 135 and
        // 225 open.
        r.arcTo(QRectF(0.46, 0.1, 0.44, 0.44), 225, 270);
        stroke(r, 1.3);
    } else if (name == "envelope") {
        QPainterPath r;
        r.addRoundedRect(QRectF(0.06, 0.2, 0.88, 0.6), 0.08, 0.08);
        r.moveTo(0.08, 0.24);
        r.lineTo(0.5, 0.56);
        r.lineTo(0.92, 0.24);
        stroke(r);
    } else if (name == "square.grid.2x2") {
        QPainterPath r;
        // Each tile is 0.36 wide, so they cover 0.08 to 0.44 and 0.56 to 0.92 with a gap of 0.12
        // between them.
        for (qreal x : {0.08, 0.56})
            for (qreal y : {0.08, 0.56})
                r.addRoundedRect(QRectF(x, y, 0.36, 0.36), 0.07, 0.07);
        stroke(r);
    } else if (name == "xmark.circle") {
        QPainterPath r = ring();
        r.addPath(cross(0.34));
        stroke(r);
    } else if (name == "arrow.left.arrow.right") {
        // Right along the top, left along the bottom.
        QPainterPath r = line({0.1, 0.32}, {0.88, 0.32});
        r.moveTo(0.7, 0.15);
        r.lineTo(0.88, 0.32);
        r.lineTo(0.7, 0.49);
        r.moveTo(0.9, 0.68);
        r.lineTo(0.12, 0.68);
        r.moveTo(0.3, 0.51);
        r.lineTo(0.12, 0.68);
        r.lineTo(0.3, 0.85);
        stroke(r);
    } else {
        // Any name without a branch ends up here. An empty name has no first letter and gives the
        // bare ring.
        stroke(ring());
        QFont f = p.font();
        // The letter is drawn in the painter's own coordinates, so its size is in pixels: half the
        // square, but at least 6. A square of 20 gives 10, and one of 10 gives 6 instead of 5.
        f.setPixelSize(std::max(6, int(s * 0.5)));
        p.setFont(f);
        p.setPen(QPen(brush, 1));
        p.drawText(sq, Qt::AlignCenter, name.left(1).toUpper());
    }
    p.restore();
}

} // namespace BelorSymbol

BelorSymbolView::BelorSymbolView(const QString& name, int pointSize, QWidget* parent)
    : QWidget(parent), name_(name), pointSize_(pointSize) {
    // With a fixed policy, layouts keep the widget at its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks and hovering pass through to the widget underneath, so a symbol placed on a control
    // doesn't block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BelorSymbolView::setName(const QString& name) {
    // A repaint is enough, as the size hint depends on the point size and not on the name.
    name_ = name;
    update();
}

void BelorSymbolView::setColor(const QColor& color) {
    // Replaces the whole brush, so a gradient set earlier with setBrush is gone.
    brush_ = QBrush(color);
    update();
}

void BelorSymbolView::setBrush(const QBrush& brush) {
    brush_ = brush;
    update();
}

void BelorSymbolView::setScale(qreal scale) {
    // Affects painting only: the size hint and the layout stay as they are, and above 1 the
    // drawing is clipped at the widget's edge.
    scale_ = scale;
    update();
}

QSize BelorSymbolView::sizeHint() const {
    // A little larger than the font size: 12 gives 13.8, rounded to 14, and 11 gives 12.65,
    // rounded to 13.
    const int side = qRound(pointSize_ * 1.15);
    return {side, side};
}

void BelorSymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = rect();
    // Shrinks or grows the box about its centre. A widget of 14 by 14 at scale 0.5 gives a box of
    // 7 by 7 starting at (3.5, 3.5).
    const QRectF box(r.center().x() - r.width() * scale_ / 2, r.center().y() - r.height() * scale_ / 2,
                     r.width() * scale_, r.height() * scale_);
    QBrush brush = brush_;
    if (brush.gradient()) {
        // Shapes are drawn in a unit square, so the top-to-bottom gradient runs from 0 to 1.
        QLinearGradient g(QPointF(0, 0), QPointF(0, 1));
        // Only the colour stops are taken over; the type and direction of the gradient that was
        // set are dropped. The change is made on a local copy, so brush_ keeps the original.
        g.setStops(brush.gradient()->stops());
        brush = QBrush(g);
    }
    // The margin of one pixel leaves room for the soft edges of the strokes. It also counts
    // towards the stroke width: a point size of 12 gives a side of 14 but a square of 12, which
    // gets the thicker line.
    BelorSymbol::paint(p, name_, box.adjusted(1, 1, -1, -1), brush);
}

} // namespace vimo
