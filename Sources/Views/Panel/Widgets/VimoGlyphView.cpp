/*
 * Draws the product glyph as a stroked path centred in a given frame. The work sits in a static
 * function, which the widget's paint event shares with callers that bring their own painter; it
 * saves and restores that painter's state.
 */
#include "Views/Panel/Widgets/VimoGlyphView.h"

#include "Views/Shared/VimoGlyph.h"

#include <QPainter>
#include <QPen>
#include <QtMath>

namespace vimo {

VimoGlyphView::VimoGlyphView(qreal size, qreal stroke, QWidget* parent)
    : QWidget(parent), size_(size), stroke_(stroke) {
    setFixedSize(sizeHint());
}

QSize VimoGlyphView::sizeHint() const {
    // Rounded up to whole points: a size of 16.5 gives a 17-point widget with 0.25 points spare on
    // each side.
    const int side = qCeil(size_);
    return QSize(side, side);
}

void VimoGlyphView::paint(QPainter& painter, const QRectF& frame, qreal size, qreal stroke, const QColor& color) {
    QPen pen(color, VimoGlyph::lineWidth(size, stroke), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF square(frame.center().x() - size / 2, frame.center().y() - size / 2, size, size);
    painter.drawPath(VimoGlyph::path(square));
    painter.restore();
}

void VimoGlyphView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), size_, stroke_, palette().color(foregroundRole()));
}

} // namespace vimo
