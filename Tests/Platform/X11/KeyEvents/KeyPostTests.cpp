// The paste keystroke against a real window of another process.
#include "KeyPostTargetProcess.h"
#include "Platform/X11/KeyEventLedger.h"
#include "Platform/X11/KeyEventPoster.h"
#include "Platform/X11/KeyboardLayout.h"
#include "Support/ManualClock.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <atomic>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace vimo {
namespace {

using test::KeyPostTargetProcess;

// Runs a blocking post on a worker thread and moves the manual clock whenever the poster sleeps on it.
bool postWhileAdvancing(KeyEventPoster& poster, test::ManualClock& clock) {
    // The async policy forces a real thread. A deferred task would run only inside get(), and
    // wait_for() would never report it ready.
    std::future<bool> result = std::async(std::launch::async, [&] { return poster.postPaste(); });
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        // Time moves only while somebody sleeps on the clock, so the poster goes through its wait
        // in steps of 10 ms however slow the machine is.
        if (clock.sleepers() > 0)
            clock.advance(0.01);
    }
    return result.get();
}

// An X connection of the test's own, for holding keys and moving the focus.
struct Xconn {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Xconn() { xcb_disconnect(c); }
    // Holds or releases a key server-wide, as if typed. The key stays down after this connection
    // closes, so each press needs its release.
    void key(xcb_keycode_t code, bool press) {
        xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // The server handles the requests of one connection in order, so the reply to this cheap
        // question proves that the fake key has been processed. Without it, a check made over
        // another connection could come too early.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    // A window of this very process, made active through the window manager.
    xcb_window_t ownWindow() {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        const uint32_t pid = uint32_t(getpid());
        // Set before the window is mapped, so the window manager and other clients find the pid as
        // soon as the window shows.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        std::free(a);
        xcb_map_window(c, w);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return w;
    }
};

// Gives each test a fresh target that has the focus. The sync() in SetUp() proves that keys really
// reach it before anything is posted, and clearSeen() then drops the focus and F12 lines this
// produced.
class KeyPost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(target.start());
        ASSERT_TRUE(target.activate());
        ASSERT_TRUE(target.sync());
        target.clearSeen();
    }

    // The lines the target reported up to a sync point.
    QStringList received() {
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. The target must have the focus, or the key sent by sync()
        // goes elsewhere.
        EXPECT_TRUE(target.sync());
        QStringList lines = target.seen();
        target.clearSeen();
        return lines;
    }

    KeyPostTargetProcess target;
    test::ManualClock clock;
    SystemKeyboardLayout layout;
    // Keeps a reference to layout, which therefore has to be declared before it.
    VKeyCodeResolver resolver{layout};
    KeyEventLedger ledger;
};

TEST_F(KeyPost, CtrlVArrivesInTheFocusedWindowAndIsEnteredInTheLedger) {
    EXPECT_EQ(resolver.keyCode(), 55) << "the V of Xvfb's US layout";
    KeyEventPoster poster(resolver, ledger, clock);
    ASSERT_EQ(poster.readiness(), KeyEventPoster::Readiness::ready);
    EXPECT_TRUE(poster.postPaste());
    // Leaves out the lines of the F12 key that sync() sends.
    const QStringList lines = received().filter(QRegularExpression("^(press|release) (37|55) "));
    // Each state is the one before its event: 0 when Ctrl goes down, 4 (the Control bit) for both
    // V events, and still 4 when Ctrl comes up.
    EXPECT_EQ(lines.join('|'), QStringLiteral("press 37 0|press 55 4|release 55 4|release 37 4"));
    EXPECT_EQ(ledger.pendingCount(clock.now()), 2) << "Ctrl and V, each waiting to be recognised by the tap";
    // Nothing here takes the entries out, so age alone has to remove them, just past their
    // lifetime.
    clock.advance(KeyEventLedger::kLifetime + 0.01);
    EXPECT_EQ(ledger.pendingCount(clock.now()), 0);
}

TEST_F(KeyPost, WaitsForHeldKeysAndGivesUpWithFalse) {
    Xconn x;
    KeyEventPoster poster(resolver, ledger, clock);
    x.key(50, true); // the user still holds Shift
    EXPECT_EQ(poster.readiness(), KeyEventPoster::Readiness::keysDown);
    // Shift stays down through the whole wait, which passes on the manual clock and so costs
    // little real time.
    EXPECT_FALSE(postWhileAdvancing(poster, clock));
    x.key(50, false);
    QStringList lines = received();
    EXPECT_FALSE(lines.filter("press 55").size()) << lines.join('|').toStdString();
    EXPECT_EQ(ledger.pendingCount(clock.now()), 0) << "nothing posted, nothing entered";

    // Released within the wait: posted without Shift.
    x.key(50, true);
    std::future<bool> result = std::async(std::launch::async, [&] { return poster.postPaste(); });
    // Shift may come up only once the poster is asleep; released earlier, the keys would be free
    // from the start and the wait would go untested.
    while (clock.sleepers() == 0)
        std::this_thread::yield();
    x.key(50, false);
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        if (clock.sleepers() > 0)
            clock.advance(0.01);
    EXPECT_TRUE(result.get());
    lines = received();
    // Exactly 4: with Shift still down the state would be 5.
    EXPECT_TRUE(lines.contains("press 55 4")) << lines.join('|').toStdString();
}

TEST_F(KeyPost, NeverPastesIntoTheProgramsOwnWindow) {
    Xconn x;
    const xcb_window_t own = x.ownWindow();
    ASSERT_TRUE(test::runKeyTool("xdotool", {"windowactivate", "--sync", QString::number(own)}));
    KeyEventPoster poster(resolver, ledger, clock);
    EXPECT_EQ(poster.readiness(), KeyEventPoster::Readiness::focusElsewhere);
    EXPECT_FALSE(postWhileAdvancing(poster, clock));

    KeyEventPoster::Options options;
    options.allowOwnWindow = true;
    KeyEventPoster permissive(resolver, ledger, clock, options);
    // Only the readiness is asked; a post here would type into the test's own window.
    EXPECT_EQ(permissive.readiness(), KeyEventPoster::Readiness::ready);

    // The target needs the focus back before received(), whose sync key goes to whichever window
    // is focused.
    ASSERT_TRUE(target.activate());
    const QStringList lines = received();
    EXPECT_FALSE(lines.filter("press 55").size()) << lines.join('|').toStdString();
}

TEST_F(KeyPost, WithoutADisplayReportsFalseAtOnce) {
    SystemKeyboardLayout noLayout(":4242");
    VKeyCodeResolver noResolver(noLayout);
    EXPECT_EQ(noResolver.keyCode(), VKeyCodeResolver::kFallbackKeyCode);
    KeyEventPoster::Options options;
    options.displayName = ":4242";
    KeyEventPoster poster(noResolver, ledger, clock, options);
    EXPECT_EQ(poster.readiness(), KeyEventPoster::Readiness::noDisplay);
    // Called on the test's own thread, where nobody moves the clock: if this waited, the test
    // would hang instead of failing.
    EXPECT_FALSE(poster.postPaste());
    EXPECT_EQ(clock.sleepers(), 0);
}

TEST_F(KeyPost, TheNonBlockingPostWaitsOnTheClocksTimers) {
    Xconn x;
    KeyEventPoster poster(resolver, ledger, clock);
    x.key(50, true);
    std::optional<bool> outcome;
    QObject context;
    // The call returns at once and reports through the callback, so this one thread can both post
    // and move the clock.
    poster.postPasteWhenReady(&context, [&](bool posted) { outcome = posted; });
    EXPECT_FALSE(outcome.has_value()) << "keys are held: it waits";
    clock.advance(0.05);
    EXPECT_FALSE(outcome.has_value());
    x.key(50, false);
    // At most ten steps of 10 ms, within which the poster has to notice the release.
    for (int i = 0; i < 10 && !outcome; ++i)
        clock.advance(0.01);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(*outcome);
    EXPECT_TRUE(received().contains("press 55 4"));

    x.key(50, true);
    outcome.reset();
    poster.postPasteWhenReady(&context, [&](bool posted) { outcome = posted; });
    // A jump of 0.6 s is followed by up to 1 s in small steps, so timers that are set anew after
    // the jump also get to fire.
    clock.advance(0.6);
    for (int i = 0; i < 100 && !outcome; ++i)
        clock.advance(0.01);
    // Comes before the assertion, which leaves the test on failure and would otherwise keep Shift
    // held for the tests that follow on the same server.
    x.key(50, false);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(*outcome);
}

// A post after a focus hand-back goes into the window the focus was handed to, or nowhere: never into another
// program's window that happens to be active, never later than the wait, never at all once that window is gone.
TEST_F(KeyPost, AnExpectedWindowTakesThePostOrNothingDoes) {
    KeyPostTargetProcess other;
    ASSERT_TRUE(other.start(QStringLiteral("other")));
    ASSERT_TRUE(other.activate());
    KeyEventPoster poster(resolver, ledger, clock);
    // The window passed in narrows the question: the same focus is ready for one window and
    // elsewhere for the other.
    EXPECT_EQ(poster.readiness(target.window()), KeyEventPoster::Readiness::focusElsewhere);
    EXPECT_EQ(poster.readiness(other.window()), KeyEventPoster::Readiness::ready);

    poster.expectFocusIn(target.window());
    EXPECT_FALSE(postWhileAdvancing(poster, clock)) << "the other window is active, the expected one is not";
    ASSERT_TRUE(other.sync());
    EXPECT_FALSE(other.seen().filter("press 55").size()) << other.seen().join('|').toStdString();
    // Starts the next check from an empty list, so the "press 55 4" found there can only come from
    // the second post.
    other.clearSeen();

    // The expectation holds for one post: the next one goes to the active window as before.
    EXPECT_TRUE(poster.postPaste());
    ASSERT_TRUE(other.sync());
    EXPECT_TRUE(other.seen().contains("press 55 4")) << other.seen().join('|').toStdString();

    ASSERT_TRUE(target.activate());
    poster.expectFocusIn(target.window());
    EXPECT_TRUE(poster.postPaste());
    EXPECT_TRUE(received().contains("press 55 4"));

    // Gone, or none at all: false at once, without waiting on the clock.
    const quint32 gone = other.window();
    other.stop();
    for (const quint32 window : {gone, quint32(0)}) {
        EXPECT_EQ(poster.readiness(window), KeyEventPoster::Readiness::targetGone) << window;
        poster.expectFocusIn(window);
        // As the clock stands still, returning at all shows that the post did not wait.
        EXPECT_FALSE(poster.postPaste()) << window;
        std::optional<bool> outcome;
        QObject context;
        // Set again because the blocking post above has used up the first expectation.
        poster.expectFocusIn(window);
        poster.postPasteWhenReady(&context, [&](bool posted) { outcome = posted; });
        // The callback has already run inside the call: no timer fired and no event loop ran in
        // between.
        EXPECT_EQ(outcome, std::optional<bool>(false)) << window;
        EXPECT_EQ(clock.sleepers(), 0);
    }
    EXPECT_FALSE(received().filter("press 55").size());
}

// Moves the "v" to another key through the core mapping, which the server turns into an XKB map change.
class KeyMapSwap {
public:
    // A second swap restores the first map, so the destructor undoes the change even when an
    // assertion leaves the test early. The map belongs to the server, and other clients see the
    // change too.
    KeyMapSwap(xcb_keycode_t a, xcb_keycode_t b) : a_(a), b_(b) { swap(); }
    ~KeyMapSwap() { swap(); }

private:
    void swap() {
        xcb_get_keyboard_mapping_reply_t* ra =
            xcb_get_keyboard_mapping_reply(x_.c, xcb_get_keyboard_mapping(x_.c, a_, 1), nullptr);
        xcb_get_keyboard_mapping_reply_t* rb =
            xcb_get_keyboard_mapping_reply(x_.c, xcb_get_keyboard_mapping(x_.c, b_, 1), nullptr);
        // The number of keysyms per key is the same across the whole core map, so the count from
        // one reply serves both keys.
        const int per = ra->keysyms_per_keycode;
        std::vector<xcb_keysym_t> sa(xcb_get_keyboard_mapping_keysyms(ra), xcb_get_keyboard_mapping_keysyms(ra) + per);
        std::vector<xcb_keysym_t> sb(xcb_get_keyboard_mapping_keysyms(rb), xcb_get_keyboard_mapping_keysyms(rb) + per);
        xcb_change_keyboard_mapping(x_.c, 1, a_, uint8_t(per), sb.data());
        xcb_change_keyboard_mapping(x_.c, 1, b_, uint8_t(per), sa.data());
        // Waits until the server has carried out both changes, so that a lookup right after the
        // swap sees the new map.
        std::free(xcb_get_input_focus_reply(x_.c, xcb_get_input_focus(x_.c), nullptr));
        std::free(ra);
        std::free(rb);
    }
    Xconn x_;
    xcb_keycode_t a_, b_;
};

TEST_F(KeyPost, FollowsAKeyboardMapChange) {
    KeyEventPoster poster(resolver, ledger, clock);
    EXPECT_EQ(resolver.keyCode(), 55);
    {
        // Lives until the end of the block, where its destructor puts the v back on 55 for the
        // last check.
        KeyMapSwap swap(55, 53); // v <-> x
        EXPECT_EQ(resolver.keyCode(), 53);
        EXPECT_TRUE(poster.postPaste());
        const QStringList lines = received();
        EXPECT_TRUE(lines.contains("press 53 4")) << lines.join('|').toStdString();
    }
    EXPECT_EQ(resolver.keyCode(), 55) << "back on the first map";
}

} // namespace
} // namespace vimo
