// The panel's focus on a real X server with openbox: the controller and the X11 focus hand-over together, with
// another process's window as the one the user works in.
#include "KeyPostTargetProcess.h"
#include "Platform/X11/SkipTaskbarHint.h"
#include "Platform/X11/X11FocusHandoff.h"
#include "Platform/X11/XConnection.h"
#include "Support/EventLoop.h"
#include "ViewModelFixture.h"
#include "Views/Panel/Widgets/PanelController.h"
#include "Views/Panel/Widgets/PanelWindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

using namespace vimo;
using namespace vimo::test;

namespace {

// Holds the window manager still for as long as it lives: what it is sent meanwhile waits for it.
class StoppedWindowManager {
public:
    explicit StoppedWindowManager(const x11::XConnection& x) {
        const x11::Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            x, xcb_get_property(x, 0, x.root(), x.atom("_OPENBOX_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
        if (r && r->format == 32 && xcb_get_property_value_length(r.get()) == 4)
            pid_ = pid_t(*static_cast<const uint32_t*>(xcb_get_property_value(r.get())));
        if (pid_ > 0 && ::kill(pid_, SIGSTOP) != 0)
            pid_ = 0;
    }
    ~StoppedWindowManager() {
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
    }
    StoppedWindowManager(const StoppedWindowManager&) = delete;
    StoppedWindowManager& operator=(const StoppedWindowManager&) = delete;
    bool stopped() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

class PanelFocusX11Test : public ViewModelTest {
protected:
    x11::XConnection x;
    KeyPostTargetProcess target;
    X11FocusHandoff handoff;
    std::unique_ptr<PanelController> controller;

    void SetUp() override {
        ASSERT_TRUE(x.connect());
        ASSERT_TRUE(handoff.hasWindowManager());
        fillTen();
        make();
        vm->setPanelOpen(false);
        PanelController::Environment environment;
        environment.focus = &handoff;
        environment.isCompositing = [] { return false; };
        environment.floatingHints = &x11::setFloatingPanelHints;
        controller = std::make_unique<PanelController>(
            *vm, settings, [] { return std::optional<QRectF>(); }, [] { return QPointF(500, 400); },
            [] { return false; }, environment);
        ASSERT_TRUE(target.start());
        ASSERT_TRUE(target.activate());
    }
    void TearDown() override {
        controller.reset();
        QCoreApplication::processEvents();
    }

    xcb_window_t panel() const { return xcb_window_t(controller->window()->winId()); }
    // The server has the focus in the panel, and Qt has heard of it.
    bool focused() { return x11::focusWithin(x, panel()) && controller->isKey(); }
    bool managed(xcb_window_t w) {
        const x11::Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            x, xcb_get_property(x, 0, x.root(), x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024), nullptr));
        if (!r || r->format != 32)
            return false;
        const auto* first = static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
        const auto* last = first + xcb_get_property_value_length(r.get()) / 4;
        return std::find(first, last, w) != last;
    }
    static void nextTurns() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Polls the server without running this program's event loop, so that nothing the program has been sent is
    // looked at meanwhile.
    static bool serverUntil(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > 8000)
                return false;
            QThread::msleep(5);
        }
        return true;
    }
};

TEST_F(PanelFocusX11Test, ShownAgainRightAfterHidingItWaitsForItsFocusInsteadOfClosingOnTheLastOnesLoss) {
    controller->show();
    settle();
    ASSERT_TRUE(spinUntil([&] { return focused(); }));

    // Hidden: the server moves the focus away at once and the window manager gives it to the window below, while
    // Qt, which has not yet read a thing, still takes the panel for the focused window.
    controller->hide();
    ASSERT_TRUE(serverUntil([&] { return !managed(panel()) && x11::focusWithin(x, target.window()); }));
    ASSERT_TRUE(controller->isKey());
    {
        // Shown again with a window manager slow to give it the focus: Qt believes the loss from the last showing
        // now (it waits a moment for a FocusIn before it does), and the panel is not to take it for its own.
        StoppedWindowManager slow(x);
        ASSERT_TRUE(slow.stopped());
        controller->show();
        settle();
        ASSERT_TRUE(spinUntil([] { return QGuiApplication::focusWindow() == nullptr; }));
        nextTurns();
        EXPECT_TRUE(controller->isVisible()) << "closed before its focus came";
    }
    EXPECT_TRUE(spinUntil([&] { return focused(); }));
    nextTurns();
    EXPECT_TRUE(controller->isVisible());

    // A loss after the focus came still closes it.
    ASSERT_TRUE(target.activate());
    EXPECT_TRUE(spinUntil([&] { return !controller->isVisible(); }));
}

} // namespace
