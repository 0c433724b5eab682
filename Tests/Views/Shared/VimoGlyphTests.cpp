#include "Views/Shared/VimoGlyph.h"

#include <gtest/gtest.h>

using namespace vimo;

namespace {
::testing::AssertionResult near(QPointF got, QPointF want) {
    if (QLineF(got, want).length() < 1e-6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x() << ", " << got.y() << "), want (" << want.x() << ", "
                                         << want.y() << ")";
}
::testing::AssertionResult near(const QRectF& got, const QRectF& want) {
    if (qAbs(got.left() - want.left()) < 1e-6 && qAbs(got.top() - want.top()) < 1e-6 &&
        qAbs(got.width() - want.width()) < 1e-6 && qAbs(got.height() - want.height()) < 1e-6)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.left() << "," << got.top() << " " << got.width() << "x"
                                         << got.height();
}
} // namespace

TEST(VimoGlyph, SitsInTheCentredSquareOfTheShorterSide) {
    struct Case {
        const char* name;
        QRectF rect;
        QRectF bounds; // the cards reach from 4 to 20 units of the square
    };
    const Case cases[] = {
        {"square", QRectF(0, 0, 24, 24), QRectF(4, 4, 16, 16)},
        {"wider than high", QRectF(10, 0, 96, 48), QRectF(10 + 24 + 8, 8, 32, 32)},
        {"higher than wide", QRectF(0, 0, 12, 36), QRectF(2, 12 + 2, 8, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(near(VimoGlyph::path(c.rect).boundingRect(), c.bounds));
    }
}

TEST(VimoGlyph, EmptyRectangleGivesAPathOfZeroSizeAtItsCentre) {
    const QPainterPath p = VimoGlyph::path(QRectF(30, 40, 0, 10));
    EXPECT_TRUE(near(p.boundingRect(), QRectF(30, 45, 0, 0)));
    for (int i = 0; i < p.elementCount(); ++i)
        EXPECT_TRUE(near(QPointF(p.elementAt(i)), QPointF(30, 45)));
}

TEST(VimoGlyph, BackCardIsAnOpenLineFromTheFrontCardsTopEdgeToItsLeftEdge) {
    const QPainterPath p = VimoGlyph::path(QRectF(0, 0, 24, 24));
    // Two subpaths: the closed front card, then the back card's open line.
    int moves = 0, lastMove = 0;
    for (int i = 0; i < p.elementCount(); ++i)
        if (p.elementAt(i).isMoveTo()) {
            ++moves;
            lastMove = i;
        }
    ASSERT_EQ(moves, 2);
    EXPECT_TRUE(near(QPointF(p.elementAt(lastMove)), QPointF(16, 8)));
    EXPECT_TRUE(near(p.currentPosition(), QPointF(8, 16)));

    // The front card is whole: a closed outline filling its 12-unit square but for the rounded corners.
    const QList<QPolygonF> outlines = p.toSubpathPolygons();
    ASSERT_EQ(outlines.size(), 2);
    ASSERT_TRUE(outlines.first().isClosed());
    QPainterPath front;
    front.addPolygon(outlines.first());
    ASSERT_FALSE(front.isEmpty());
    EXPECT_TRUE(near(front.boundingRect(), QRectF(8, 8, 12, 12)));
    // Rounded corners: a point just inside the square's corner is outside the card, one 1.5 units in is inside.
    EXPECT_FALSE(front.contains(QPointF(8.2, 8.2)));
    EXPECT_TRUE(front.contains(QPointF(9.5, 9.5)));

    // The back card's corners are circular arcs of radius r = 2.5 units: the line passes closest to the top-left
    // corner at the arc's middle, r (sqrt 2 - 1) from it.
    const QPolygonF back = outlines.last();
    qreal closest = 100;
    for (const QPointF& pt : back)
        closest = std::min(closest, QLineF(pt, QPointF(4, 4)).length());
    EXPECT_NEAR(closest, 2.5 * (std::sqrt(2.0) - 1), 0.05);
}

TEST(VimoGlyph, LineWidthScalesTheStrokeByTheSize) {
    EXPECT_NEAR(VimoGlyph::lineWidth(22, 1.7), 1.558, 0.001);
    EXPECT_DOUBLE_EQ(VimoGlyph::lineWidth(48, 2), 4);
}
