/*
 * Mouse presses sent to a PanelDragArea are checked through a replaceable move function that the
 * area calls with its window. Two tests pass one that stores the window in a list, so a press can
 * be counted without moving anything; the last uses the default. Areas are placed both behind and
 * over other widgets to show which of them gets the press.
 */
#include "Views/Panel/Widgets/PanelDragArea.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

using namespace vimo;

namespace {
// Must outlive the areas using it, because the function from record() keeps a pointer to it. The
// tests declare it before the window for that reason: locals are destroyed in reverse order.
struct Moves {
    QList<QWindow*> windows;
    PanelDragArea::WindowMove record() {
        return [this](QWindow* w) {
            windows.append(w);
            // Reports the move as started, though the window stays where it is.
            return true;
        };
    }
};
} // namespace

TEST(PanelDragArea, AMouseDownMovesItsWindow) {
    Moves moves;
    QWidget window;
    auto* area = new PanelDragArea(&window, moves.record());
    area->setGeometry(0, 0, 200, 40);
    window.resize(200, 100);
    window.show();
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // Stops the test here if nothing was recorded, since first() needs a non-empty list.
    ASSERT_EQ(moves.windows.size(), 1);
    EXPECT_EQ(moves.windows.first(), window.windowHandle());
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mousePress(area, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(moves.windows.size(), 1) << "only the primary button drags";
}

TEST(PanelDragArea, BehindViewsItTakesThePressesTheyLeaveAndOverThemAllPresses) {
    Moves moves;
    QWidget window;
    auto* behind = new PanelDragArea(&window, moves.record());
    auto* column = new QVBoxLayout(behind);
    auto* label = new QLabel(QStringLiteral("Hints"), behind);
    auto* button = new QPushButton(QStringLiteral("Settings"), behind);
    column->addWidget(label);
    column->addWidget(button);
    behind->setGeometry(0, 0, 300, 100);
    auto* field = new QLineEdit(&window);
    field->setGeometry(0, 120, 300, 30);
    auto* over = new PanelDragArea(&window, moves.record());
    over->setGeometry(field->geometry());
    // childAt() below returns the topmost child at a point, so the area has to be stacked above
    // the field.
    over->raise();
    window.resize(300, 160);
    window.show();

    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(moves.windows.size(), 1) << "a label leaves the press to the area behind it";
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(moves.windows.size(), 1) << "a button keeps its own press";

    // The area over the field: the press is the area's, the field sees none.
    QTest::mouseClick(window.childAt(field->geometry().center()), Qt::LeftButton);
    // Both areas record into the same list: one move from the label's press, one from this.
    EXPECT_EQ(moves.windows.size(), 2);
    EXPECT_FALSE(field->hasFocus());
}

TEST(PanelDragArea, TheWindowManagersMoveByDefault) {
    // Offscreen there is no window manager: the move is refused and nothing else happens.
    QWidget window;
    auto* area = new PanelDragArea(&window);
    area->resize(100, 40);
    window.show();
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(window.isVisible());
}
