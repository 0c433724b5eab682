// The drag area on a real X server with openbox: a press on it hands the move to the window manager.
#include "Support/EventLoop.h"
#include "Views/Panel/Widgets/PanelDragArea.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace vimo;
using namespace vimo::test;

namespace {

void xdotool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(tool.waitForFinished(10000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

void pointerTo(const QPoint& at) {
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

// Where the window really is on the screen. During a move the window manager tells the client its new place only
// at the end, so the toolkit's own idea lags behind.
QPoint onScreen(const QWidget& window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window.winId()), root, 0, 0), nullptr);
    const QPoint at = r ? QPoint(r->dst_x, r->dst_y) : QPoint(-1, -1);
    std::free(r);
    return at;
}

} // namespace

TEST(PanelDragAreaX11, ThePanelFollowsThePointerWhileTheButtonIsDown) {
    // Frameless and on top like the panel, with the area behind a label, as under the footer.
    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QList<bool> started;
    auto* area = new PanelDragArea(&panel, [&](QWindow* w) {
        started.append(w->startSystemMove());
        return started.last();
    });
    auto* column = new QVBoxLayout(area);
    column->addWidget(new QLabel(QStringLiteral("Hints"), area));
    auto* outer = new QVBoxLayout(&panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(area);
    panel.setGeometry(300, 300, 320, 120);
    panel.show();
    ASSERT_TRUE(spinUntil([&] { return panel.windowHandle()->isExposed() && onScreen(panel) == QPoint(300, 300); }));
    // Under openbox, Qt 6.4 takes a frameless tool window with content to be at (0, 0) after its first mapping,
    // wherever it really is, and would tell the window manager a start point that far off; a move by the
    // program after mapping puts its idea right.
    panel.move(310, 310);
    ASSERT_TRUE(spinUntil([&] { return onScreen(panel) == QPoint(310, 310) && panel.pos() == QPoint(310, 310); }));
    const QPoint start = onScreen(panel);

    const QPoint grip = start + QPoint(30, 20);
    pointerTo(grip);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    // The press reaches the area, which hands the move to the window manager; from then on the window keeps its
    // offset to the pointer. The pointer goes to and fro by one pixel until the window follows.
    ASSERT_TRUE(spinUntil([&] { return !started.isEmpty(); }));
    EXPECT_TRUE(started.first());
    int step = 0;
    ASSERT_TRUE(spinUntil([&] {
        pointerTo(grip + QPoint(++step % 2, 0));
        return onScreen(panel) != start;
    })) << "the window did not follow";
    const QPoint delta(180, 140);
    pointerTo(grip + delta);
    EXPECT_TRUE(spinUntil([&] {
        const QPoint moved = onScreen(panel) - start;
        return std::abs(moved.x() - delta.x()) <= 1 && moved.y() == delta.y();
    })) << onScreen(panel).x()
        << "," << onScreen(panel).y();
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});

    // Released, the window stays where it was left, and the toolkit learns where that is.
    const QPoint left = onScreen(panel);
    EXPECT_TRUE(spinUntil([&] { return panel.frameGeometry().topLeft() == left; }));
    pointerTo(grip + delta + QPoint(60, 60));
    EXPECT_EQ(onScreen(panel), left);
    EXPECT_EQ(started.size(), 1);
}
