// Taking the focus for a window of ours and giving it back to another process's window, the way the panel does,
// read back from the X server.
#include "KeyPostTargetProcess.h"
#include "Platform/X11/X11FocusHandoff.h"
#include "Platform/X11/XConnection.h"
#include "Support/EventLoop.h"

#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

using namespace vimo;
using namespace vimo::test;

namespace {

class FocusHandoffTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.connect());
        ASSERT_TRUE(target.start());
        ASSERT_TRUE(giveFocus(target.window()));
        panel.setWindowTitle(QStringLiteral("panel"));
        panel.resize(320, 200);
    }

    // The focus in `w`, and with a window manager `w` the window it reports active (it says so a moment after
    // it moved the focus).
    bool eventuallyFocused(xcb_window_t w) {
        const xcb_atom_t active = x.atom("_NET_ACTIVE_WINDOW");
        return spinUntil([&] {
            if (!x11::focusWithin(x, w))
                return false;
            if (!handoff.hasWindowManager())
                return true;
            const x11::Reply<xcb_get_property_reply_t> r(
                xcb_get_property_reply(x, xcb_get_property(x, 0, x.root(), active, XCB_ATOM_WINDOW, 0, 1), nullptr));
            return r && xcb_get_property_value_length(r.get()) == 4 &&
                   *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get())) == w;
        });
    }
    // As the user would: through the window manager when there is one.
    bool giveFocus(quint32 w) {
        if (!handoff.hasWindowManager())
            return runKeyTool(QStringLiteral("xdotool"),
                              {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(w)});
        return runKeyTool(QStringLiteral("xdotool"),
                          {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(w)});
    }
    // Shows our window the way the panel is shown: the target remembered first, then the focus taken.
    void showPanel() {
        handoff.rememberReturnTarget();
        panel.show();
        handoff.takeFocus(quintptr(panel.winId()), 0);
    }

    x11::XConnection x;
    KeyPostTargetProcess target;
    X11FocusHandoff handoff;
    QWidget panel{nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint};
};

TEST_F(FocusHandoffTest, TheFocusGoesToOurWindowAndBackToTheOneTheUserCameFrom) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        showPanel();
        EXPECT_EQ(handoff.returnTarget(), std::optional<quintptr>(target.window()));
        ASSERT_TRUE(eventuallyFocused(xcb_window_t(panel.winId())));
        panel.hide();
        EXPECT_EQ(handoff.handBack(), std::optional<quintptr>(target.window()));
        EXPECT_EQ(handoff.returnTarget(), std::nullopt) << "a target serves one hand-back";
        EXPECT_TRUE(eventuallyFocused(target.window()));
        EXPECT_EQ(handoff.handBack(), std::nullopt);
    }
}

TEST_F(FocusHandoffTest, NoTargetWhenOneOfOurWindowsWasActive) {
    QWidget own;
    own.resize(200, 100);
    own.show();
    ASSERT_TRUE(spinUntil([&] { return own.windowHandle() && own.windowHandle()->isExposed(); }));
    ASSERT_TRUE(giveFocus(quint32(own.winId())));
    showPanel();
    EXPECT_EQ(handoff.returnTarget(), std::nullopt);
    panel.hide();
    EXPECT_EQ(handoff.handBack(), std::nullopt);
}

TEST_F(FocusHandoffTest, ATargetThatHasGoneGetsNoRequest) {
    showPanel();
    ASSERT_TRUE(eventuallyFocused(xcb_window_t(panel.winId())));
    const xcb_window_t gone = target.window();
    target.stop();
    ASSERT_TRUE(spinUntil([&] {
        return !x11::Reply<xcb_get_window_attributes_reply_t>(
            xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, gone), nullptr));
    })) << "the server destroys the window of a client that has gone";
    panel.hide();
    EXPECT_EQ(handoff.handBack(), std::nullopt);
}

} // namespace
