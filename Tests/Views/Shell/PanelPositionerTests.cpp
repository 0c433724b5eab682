/*
 * Checks the placement arithmetic for the HUD card and the panel with plain rectangles, so no
 * window or display is needed. Placement has two steps: the pointer picks a screen, whose
 * available area is then used to limit the position worked out from the pointer, the area's centre
 * or the status item. The tables list ordinary positions, each edge, areas too small for the
 * content and missing screens, and the last check runs both steps together.
 */
#include "Views/Panel/Logic/PanelPositioner.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace vimo;
using PanelPositioner::Screen;

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads must be in the namespace
// of the Qt types, which these macros open if Qt was built with one. Without them a failure would
// print raw bytes instead of coordinates.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QPointF& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}
inline void PrintTo(const QRectF& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << " " << r.width() << "x" << r.height() << ")";
}
QT_END_NAMESPACE

namespace {

// A 1920 × 1080 screen with a 24-point bar along its top, and a second screen to its right.
const Screen left{{0, 0, 1920, 1080}, {0, 24, 1920, 1056}};
// Shorter than its neighbour by 56 points, which leaves a strip below it that belongs to no
// screen.
const Screen right{{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}};

} // namespace

// The offset is added first and the result then limited to the area. For the pointer at 1900, 500
// the card would start at 1912, but 1920 - 300 allows at most 1620. When the card is larger than
// the area, the left or top limit wins: 200 - 300 gives -100, yet the card starts at 0.
TEST(PanelPositionerTest, HUDCardBesideThePointerStaysInsideTheArea) {
    const QSizeF card{300, 80};
    struct Case {
        const char* name;
        QPointF pointer;
        QRectF area;
        QPointF expected;
    } cases[] = {
        {"open space: 12 right, 20 below", {500, 500}, left.available, {512, 520}},
        {"right edge: pushed left", {1900, 500}, left.available, {1620, 520}},
        {"bottom edge: pushed up", {500, 1070}, left.available, {512, 1000}},
        {"bottom-right corner: pushed left and up", {1919, 1079}, left.available, {1620, 1000}},
        {"above the area: pushed down below the bar", {0, 0}, left.available, {12, 24}},
        {"screen left of the origin", {-10, 500}, {-1280, 0, 1280, 1024}, {-300, 520}},
        {"area narrower than the card: left edges meet", {150, 100}, {0, 0, 200, 600}, {0, 120}},
        {"area lower than the card: top edges meet", {100, 10}, {0, 0, 800, 50}, {112, 0}},
        {"no screen: inside its own size at the origin", {700, 700}, {0, 0, 300, 80}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelPositioner::besidePointer(card, c.pointer, c.area), c.expected) << c.name;
}

// The expected values follow from a panel 640 wide and 440 high. At the pointer 960, 500 it starts
// at 960 - 320 = 640 and 500 + 8 = 508. Near the bottom, 1008 is cut to 1080 - 440 = 640. When the
// area is too short, the top edge is kept: centring in the area from 100 to 400 gives 30, which is
// raised to 100.
TEST(PanelPositionerTest, PanelByPositionSettingClampedIntoTheArea) {
    const QSizeF panel = PanelPositioner::kPanelSize;
    const QRectF a = left.available;
    struct Case {
        const char* name;
        PanelPosition position;
        QPointF pointer;
        QRectF area;
        // With an item, the panel is centred under it: 900 + 15 - 320 = 595, and 8 below its
        // bottom edge is 32. Without one, it is centred along the top of the area. An item at the
        // bottom of the screen would put the panel at 1088, so the limit lifts it to 1056 - 440 =
        // 616.
        std::optional<QRectF> statusItem;
        QPointF expected;
    } cases[] = {
        {"cursor: centred on the pointer, top 8 below it", PanelPosition::cursor, {960, 500}, a, {}, {640, 508}},
        {"cursor near the top", PanelPosition::cursor, {960, 10}, a, {}, {640, 24}},
        {"cursor near the right edge", PanelPosition::cursor, {1900, 500}, a, {}, {1280, 508}},
        {"cursor near the left edge", PanelPosition::cursor, {30, 500}, a, {}, {0, 508}},
        {"cursor near the bottom", PanelPosition::cursor, {960, 1000}, a, {}, {640, 640}},
        {"center", PanelPosition::center, {10, 10}, a, {}, {640, 332}},
        {"menu bar: under the status item", PanelPosition::menuBar, {10, 500}, a, QRectF(900, 0, 30, 24), {595, 32}},
        {"menu bar: status item near the right edge",
         PanelPosition::menuBar,
         {10, 500},
         a,
         QRectF(1700, 0, 24, 24),
         {1280, 32}},
        {"menu bar: tray at the bottom",
         PanelPosition::menuBar,
         {10, 500},
         QRectF(0, 0, 1920, 1056),
         QRectF(1800, 1056, 24, 24),
         {1280, 616}},
        {"menu bar without a status item", PanelPosition::menuBar, {10, 500}, a, {}, {640, 32}},
        {"area narrower than the panel", PanelPosition::cursor, {250, 100}, {0, 0, 500, 900}, {}, {0, 108}},
        {"area lower than the panel: its top stays on screen",
         PanelPosition::cursor,
         {500, 100},
         {0, 0, 1000, 300},
         {},
         {180, 0}},
        {"centre of a short area", PanelPosition::center, {500, 100}, {0, 100, 1000, 300}, {}, {180, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelPositioner::panelOrigin(c.position, panel, c.pointer, c.area, c.statusItem), c.expected)
            << c.name;
}

// A screen owns its left edge but not its right one, so x = 1920 belongs to the second screen and
// 1919.5 to the first. In both seam cases the primary screen is the other one, so falling back to
// it would give the wrong area and fail.
TEST(PanelPositionerTest, TheScreenUnderThePointerGivesTheArea) {
    const QRectF fallback = PanelPositioner::kFallbackArea;
    struct Case {
        const char* name;
        QList<Screen> screens;
        QPointF pointer;
        // Used when no listed screen contains the pointer, such as 2000, 1050 in the strip below
        // the shorter screen. If this is empty too, the fallback area is returned.
        std::optional<Screen> primary;
        QRectF expected;
    } cases[] = {
        {"first screen", {left, right}, {100, 100}, left, left.available},
        {"second screen", {left, right}, {2000, 100}, left, right.available},
        {"on the seam: the screen to the right owns it", {left, right}, {1920, 10}, left, right.available},
        {"just left of the seam", {left, right}, {1919.5, 10}, right, left.available},
        {"below the shorter screen: the primary one", {left, right}, {2000, 1050}, left, left.available},
        {"outside every screen: the primary one", {left, right}, {5000, 5000}, right, right.available},
        {"mirrored screens: the first one listed",
         {right, Screen{right.frame, {1920, 30, 1280, 994}}},
         {2000, 100},
         left,
         right.available},
        {"no screen at all", {}, {10, 10}, std::nullopt, fallback},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelPositioner::visibleArea(c.screens, c.pointer, c.primary, fallback), c.expected) << c.name;

    // The panel opens on the pointer's screen, even centred and with the status item on the other screen.
    const QRectF area = PanelPositioner::visibleArea({left, right}, {2500, 900}, left, fallback);
    // The second screen's area gives 1920 + (1280 - 640) / 2 = 2240 and (1024 - 440) / 2 = 292.
    // The status item at 1800 lies on the first screen and must have no influence on a centred
    // panel.
    EXPECT_EQ(PanelPositioner::panelOrigin(PanelPosition::center, PanelPositioner::kPanelSize, {2500, 900}, area,
                                           QRectF(1800, 0, 24, 24)),
              QPointF(2240, 292));
}
