#pragma once

#include <QWidget>

namespace vimo {

// The product mark: two overlapping rounded cards on a dark rounded tile, drawn in code at any side length.
// Decoration only: screen readers skip it.
class VimoMarkView final : public QWidget {
    Q_OBJECT
public:
    explicit VimoMarkView(qreal size, QWidget* parent = nullptr);

    qreal markSize() const { return size_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Draws the mark with its top-left corner at `origin`.
    static void paint(QPainter& painter, QPointF origin, qreal size);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal size_;
};

} // namespace vimo
