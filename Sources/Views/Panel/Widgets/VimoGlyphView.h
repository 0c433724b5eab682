#pragma once

#include <QWidget>

namespace vimo {

// The product glyph, stroked in the widget's foreground colour in a square of `size` points; `stroke` is the line
// width in units of the glyph's 24-unit grid.
class VimoGlyphView final : public QWidget {
    Q_OBJECT
public:
    explicit VimoGlyphView(qreal size, qreal stroke, QWidget* parent = nullptr);

    // Not size(): that is the widget's own.
    qreal glyphSize() const { return size_; }
    qreal stroke() const { return stroke_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Strokes the glyph centred in `frame` as the view does; also for icons drawn into a pixmap.
    static void paint(QPainter& painter, const QRectF& frame, qreal size, qreal stroke, const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal size_;
    qreal stroke_;
};

} // namespace vimo
