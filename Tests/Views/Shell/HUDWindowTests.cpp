// The HUD window on a real X server with a window manager: it never takes the focus, clicks go through it to the
// window below, and it stays on screen wherever the pointer is.
#include "Platform/X11/X11WindowQueries.h"
#include "Support/EventLoop.h"
#include "Support/ManualClock.h"
#include "Support/XTestConnection.h"
#include "Views/Panel/Logic/HUDController.h"
#include "Views/Panel/Widgets/HUDWindowPresenter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace vimo;

namespace {

// The test's own view of the X server, apart from Qt's connection.
struct X : test::XTestConnection {
    // Asks the server which window has the keyboard focus, giving XCB_WINDOW_NONE if there is no
    // reply. xcb replies are allocated with malloc and belong to the caller, hence the free, which
    // accepts null.
    xcb_window_t focus() {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t w = r ? r->focus : xcb_window_t(XCB_WINDOW_NONE);
        std::free(r);
        return w;
    }
    // Reads the window that the window manager publishes as active on the root window. This is
    // separate from the X input focus, so a HUD could disturb one without the other.
    xcb_window_t activeWindow() {
        const char* name = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        xcb_window_t w = XCB_WINDOW_NONE;
        if (atom) {
            xcb_get_property_reply_t* p =
                xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            // The request asks for one 32-bit unit, so a present value is exactly 4 bytes long. A
            // property that isn't set has length 0 and leaves the result at XCB_WINDOW_NONE
            // instead of reading past the reply.
            if (p && xcb_get_property_value_length(p) == 4)
                w = *static_cast<xcb_window_t*>(xcb_get_property_value(p));
            std::free(p);
            std::free(atom);
        }
        return w;
    }
    // An override-redirect window is mapped without the window manager's intervention. A failed
    // query counts as false, so it can't pass for the expected answer.
    bool overrideRedirect(xcb_window_t w) {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        const bool result = r && r->override_redirect;
        std::free(r);
        return result;
    }
};

// The test's own window, under the HUD.
class Below final : public QWidget {
public:
    QList<QPoint> presses;

protected:
    // Global positions are stored so that they can be compared directly with the screen point that
    // was clicked.
    void mousePressEvent(QMouseEvent* e) override { presses.append(e->globalPosition().toPoint()); }
};

// Counts the mouse presses that reach the HUD window itself.
class PressCounter final : public QObject {
public:
    int presses = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress)
            ++presses;
        // Returning false lets the event continue to the HUD, so counting doesn't alter how a
        // press is handled.
        return false;
    }
};

// Each test starts with an ordinary window that holds the focus and covers most of the area where
// notices appear, so both lost focus and intercepted clicks become visible.
struct HUDWindowFixture : ::testing::Test {
    X x;
    Below below;
    HUDWindowPresenter presenter{&x11::isCompositingManagerRunning};

    void SetUp() override {
        below.setWindowTitle(QStringLiteral("below"));
        below.setGeometry(100, 100, 900, 700);
        below.show();
        below.activateWindow();
        // Activation is asynchronous. Qt and the server must both name this window before a test
        // starts, or a late focus change could be mistaken for something the HUD did.
        ASSERT_TRUE(test::spinUntil([&] { return below.isActiveWindow() && x.focus() == below.winId(); }));
    }

    // Shows a notice and returns the presenter's window once it is really on screen. The extra
    // round trips matter to the focus tests: checking right after exposure could miss a focus
    // change still on its way.
    QWidget* present(const PanelNotice& notice, QPoint pointer) {
        presenter.present(notice, pointer);
        QWidget* window = presenter.window();
        EXPECT_TRUE(test::spinUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
        // Whatever the window manager would do about a new window, it has done by the time two round trips and
        // the events they brought are through.
        for (int i = 0; i < 2; ++i) {
            x.sync();
            QCoreApplication::processEvents();
        }
        return window;
    }
};

} // namespace

TEST_F(HUDWindowFixture, NeverTakesTheFocus) {
    // Taken before the HUD appears, so that the later comparison holds whichever window the
    // manager publishes as active.
    const xcb_window_t active = x.activeWindow();
    QWidget* hud = present(PanelNotice::copied(false), {300, 300});
    EXPECT_TRUE(x.overrideRedirect(hud->winId())) << "no window manager ever focuses or moves it";
    EXPECT_EQ(x.focus(), below.winId());
    EXPECT_EQ(x.activeWindow(), active);
    EXPECT_TRUE(below.isActiveWindow());
    EXPECT_FALSE(hud->isActiveWindow());

    // A second notice reuses the window and still leaves the focus alone.
    QWidget* again = present(PanelNotice::redacted(3), {320, 320});
    EXPECT_EQ(again, hud);
    EXPECT_EQ(hud->findChildren<PanelNoticeView*>().size(), 1);
    EXPECT_EQ(presenter.content()->notice(), PanelNotice::redacted(3));
    EXPECT_TRUE(presenter.content()->isVisible());
    EXPECT_EQ(x.focus(), below.winId());
    // Counts by object name across the whole application, so a window left behind by the second
    // notice would be found even though the presenter no longer pointed to it.
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += w->objectName() == QStringLiteral("panel.hud.window");
    EXPECT_EQ(windows, 1);
}

TEST_F(HUDWindowFixture, AClickOnTheCardReachesTheWindowBelow) {
    QWidget* hud = present(PanelNotice::copied(true), {300, 300});
    PressCounter counter;
    hud->installEventFilter(&counter);
    // The content's geometry is relative to the HUD window, so its corner is mapped to the screen.
    // The window may be larger than the card, and the click has to land on the card itself.
    const QRect card(hud->mapToGlobal(presenter.content()->geometry().topLeft()), presenter.content()->size());
    // If part of the card lay outside the window below, a missing press would say nothing about
    // clicks going through.
    ASSERT_TRUE(x.geometry(below.winId()).contains(card));
    const QPoint target = card.center();

    x.click(target);
    ASSERT_TRUE(test::spinUntil([&] { return !below.presses.isEmpty(); }));
    // Comparing the whole list checks the position and also that the press arrived exactly once.
    EXPECT_EQ(below.presses, QList<QPoint>({target}));
    EXPECT_EQ(counter.presses, 0);
    EXPECT_TRUE(hud->isVisible()) << "the click went through; the notice is still up";
}

TEST_F(HUDWindowFixture, StaysOnScreenNearEveryEdge) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The points lie on the last pixel inside the available area, where a card placed to the right
    // of or below the pointer would run off the screen unless moved. The top corners cover the
    // other limits.
    const QPoint corners[] = {
        screen.bottomRight(), {screen.right(), screen.center().y()}, {screen.center().x(), screen.bottom()},
        screen.topLeft(),     {screen.right(), screen.top()},
    };
    for (const QPoint& pointer : corners) {
        QWidget* hud = present(PanelNotice::copied(true), pointer);
        // The geometry comes from the server, since Qt's own idea of the position could differ
        // from where the window really is.
        const QRect real = x.geometry(hud->winId());
        EXPECT_TRUE(screen.contains(real)) << pointer.x() << "," << pointer.y() << " gave " << real.x() << ","
                                           << real.y() << " " << real.width() << "x" << real.height();
        EXPECT_EQ(real.size(), hud->size());
    }
    // Without a compositing manager the window is cut to the card, so no dark margin shows around it.
    ASSERT_FALSE(x11::isCompositingManagerRunning());
    // The mask's bounding rectangle is compared, which still allows the card's shape to have
    // rounded corners.
    EXPECT_EQ(presenter.window()->mask().boundingRect(), presenter.content()->geometry());
}

// Joins the real presenter to the controller, with only the clock simulated: the window can take
// as long as it needs to appear, and the notice can't expire meanwhile.
TEST_F(HUDWindowFixture, TheControllerTakesTheWindowDownAfterItsTime) {
    test::ManualClock clock;
    HUDController hud(presenter, clock, HUDController::kDuration, [] { return QPoint(400, 400); });
    hud.show(PanelNotice::redacted(1));
    ASSERT_TRUE(test::spinUntil([&] { return presenter.window()->windowHandle()->isExposed(); }));
    clock.advance(HUDController::kDuration);
    // Advancing the clock runs the dismissal within the call, so Qt's side is already hidden here
    // without any events being processed.
    EXPECT_FALSE(presenter.window()->isVisible());
    // The server handles the unmapping later, so its view is polled. A missing reply counts as not
    // yet unmapped and the wait goes on.
    EXPECT_TRUE(test::spinUntil([&] {
        xcb_get_window_attributes_reply_t* r =
            xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, presenter.window()->winId()), nullptr);
        const bool unmapped = r && r->map_state == XCB_MAP_STATE_UNMAPPED;
        std::free(r);
        return unmapped;
    }));
    EXPECT_EQ(x.focus(), below.winId());
}
