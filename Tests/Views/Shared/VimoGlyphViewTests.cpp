#include "Views/Panel/Widgets/VimoGlyphView.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace vimo;

namespace {
// The glyph drawn by the view at 4 times its size (so that every grid unit is several pixels), on transparent.
QImage render(VimoGlyphView& view, const QColor& foreground) {
    QPalette pal = view.palette();
    pal.setColor(view.foregroundRole(), foreground);
    view.setPalette(pal);
    QImage image(view.size() * 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(4, 4);
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
} // namespace

TEST(VimoGlyphView, IsASquareOfItsSize) {
    VimoGlyphView menuBar(22, 1.7);
    EXPECT_EQ(menuBar.size(), QSize(22, 22));
    EXPECT_EQ(menuBar.sizeHint(), QSize(22, 22));
    EXPECT_EQ(menuBar.glyphSize(), 22);
    EXPECT_EQ(menuBar.stroke(), 1.7);
}

TEST(VimoGlyphView, StrokesTheCardsInTheForegroundColourAndNeverFillsThem) {
    VimoGlyphView view(24, 1.5);
    const QImage image = render(view, QColor(200, 30, 40));
    const auto at = [&](qreal gx, qreal gy) { return image.pixelColor(int(gx * 4), int(gy * 4)); };
    // On the front card's right edge (x = 20 units) and the back card's top edge (y = 4 units): the colour.
    for (const QPointF& onLine : {QPointF(20, 14), QPointF(12, 4), QPointF(4, 10)}) {
        const QColor c = at(onLine.x(), onLine.y());
        EXPECT_EQ(c.alpha(), 255) << onLine.x() << "," << onLine.y();
        EXPECT_EQ(c.red(), 200);
        EXPECT_EQ(c.green(), 30);
    }
    // Inside the front card, inside the back card's visible strip and outside the glyph: nothing.
    for (const QPointF& empty : {QPointF(14, 14), QPointF(6, 6), QPointF(22, 2), QPointF(1, 22)})
        EXPECT_EQ(at(empty.x(), empty.y()).alpha(), 0) << empty.x() << "," << empty.y();
}
