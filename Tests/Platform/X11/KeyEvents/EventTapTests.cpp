// The Ctrl+V grab against a real window of another process: own keystrokes pass untouched, a "hardware" Ctrl+V is
// held for the decision and then replayed or swallowed, a slow decision is passed by the watchdog (dropped while the
// hold is on), and every other key press and click is reported.
#include "../ExitWatchClock.h"
#include "EventTapFakeKeyboard.h"
#include "KeyPostTargetProcess.h"
#include "Platform/X11/KeyEventLedger.h"
#include "Platform/X11/KeyEventPoster.h"
#include "Platform/X11/KeyboardLayout.h"
#include "Platform/X11/PasteEventTap.h"
#include "Platform/X11/SecureInputMonitor.h"
#include "Platform/X11/XInputOwnGrab.h"
#include "Support/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace vimo {
namespace {

using test::KeyPostTargetProcess;

// Runs the event loop until `done` holds, within a safety limit.
bool spinUntil(const std::function<bool()>& done, int limitMs = 5000) {
    // The limit runs in real time, while the fixture's tap runs on a ManualClock that the tests
    // advance by hand.
    QElapsedTimer t;
    t.start();
    // The condition is asked before any event is handled, so one that already holds returns at
    // once.
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A plain X connection of the test's own that types through XTest (the "Virtual core XTEST keyboard").
struct Xconn {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Xconn() { xcb_disconnect(c); }
    void key(xcb_keycode_t code, bool press) {
        xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // Only flushed, not checked: the call returns before the server has handled the key, so
        // callers wait for an effect of it instead.
        xcb_flush(c);
    }
};

// Joins a real target window, the second keyboard, the tap and a manual clock. A grabbed press
// goes to the test's decide, where true swallows it and false lets it through, and every report is
// kept in events. Tests usually set decide, type, run the event loop until the tap has acted, and
// then compare tap.decisions(), events and the lines the target received.
class EventTap : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(target.start());
        ASSERT_TRUE(target.activate());
        ASSERT_TRUE(fake.setUp());
        // The target needs its window before the fake keyboard can be focused on it. The fake
        // master has a focus of its own, so activating the target does not cover it.
        ASSERT_TRUE(fake.focus(target.window()));
        // The hooks are set before start so that no early report is missed. For presses that are
        // not grabbed there is nothing to decide; they are recorded and answered with false.
        tap.onKeyDown = [this](const InterceptedKeyEvent& e) {
            events.append(e);
            return e.grabbed ? decide(e) : false;
        };
        tap.onMouseDown = [this] { ++clicks; };
        ASSERT_TRUE(tap.start());
        // Syncing uses a key of its own, so the lists are cleared only after the event loop has
        // had time to deliver what that caused. Each test then begins with empty lists.
        ASSERT_TRUE(target.sync());
        spinEvents();
        target.clearSeen();
        events.clear();
    }

    void spinEvents() {
        // The condition never holds, so this runs for the full 50 ms. Tests call it before
        // checking that something did not happen, to give late events time to come in.
        spinUntil([] { return false; }, 50);
    }

    // The target's key lines up to a sync point, without the sync key itself.
    QStringList received() {
        // Keys typed before the sync have reached the target when it returns, so callers can also
        // assert that a key is absent.
        EXPECT_TRUE(target.sync());
        // A line holds the action, the keycode and the core modifier state: "press 55 4" is V with
        // Control, whose mask is 4. The codes kept are 37 for Ctrl, 53 for X, 55 for V and 66 for
        // Caps Lock.
        QStringList lines = target.seen().filter(QRegularExpression("^(press|release) (37|53|55|66) "));
        // Reading empties the list, so a second call in the same test sees only later keys.
        target.clearSeen();
        return lines;
    }

    QList<InterceptedKeyEvent> grabbedEvents() const {
        QList<InterceptedKeyEvent> g;
        for (const auto& e : events)
            if (e.grabbed)
                g.append(e);
        return g;
    }

    KeyPostTargetProcess target;
    test::EventTapFakeKeyboard fake;
    test::ManualClock clock;
    SystemKeyboardLayout layout;
    VKeyCodeResolver resolver{layout};
    KeyEventLedger ledger;
    // Built from the resolver, the ledger and the clock, so it has to be declared after them:
    // members are constructed in this order and destroyed in reverse, and the tap goes first.
    PasteEventTap tap{resolver, ledger, clock};
    // Looked up anew at each grabbed press, so a test can replace it halfway. By default the press
    // passes.
    std::function<bool(const InterceptedKeyEvent&)> decide = [](const InterceptedKeyEvent&) { return false; };
    QList<InterceptedKeyEvent> events;
    int clicks = 0;
};

TEST_F(EventTap, StartsOnceAndGrabsTheVOfTheLayout) {
    EXPECT_TRUE(tap.isRunning());
    // Starting a running tap reports success, and a stopped one can be started again.
    EXPECT_TRUE(tap.start());
    EXPECT_EQ(tap.grabbedKeyCode(), 55);
    tap.stop();
    EXPECT_FALSE(tap.isRunning());
    EXPECT_TRUE(tap.start());
}

TEST_F(EventTap, AHardwareCtrlVIsHeldForTheDecisionAndReplayedOnPass) {
    ASSERT_TRUE(fake.ctrlV(55));
    ASSERT_TRUE(spinUntil([&] { return !grabbedEvents().isEmpty(); }));
    const InterceptedKeyEvent e = grabbedEvents().first();
    EXPECT_EQ(e.keyCode, 55);
    // The press is made through XTest, yet it counts as hardware because it comes from the fake
    // master's own device. The same keys from xdotool give xtest and a process id of -1 instead of
    // 0.
    EXPECT_EQ(e.origin, InterceptedKeyEvent::Origin::hardware);
    EXPECT_EQ(e.sourceProcessID, 0);
    EXPECT_EQ(e.sourceDeviceID, fake.sourceDeviceID());
    EXPECT_EQ(e.userData, 0);
    // Ctrl is reported as the command flag, the modifier that shortcuts are matched on.
    EXPECT_EQ(e.flags & EventFlags::shortcutMask, EventFlags::command);
    EXPECT_EQ(e.characters, QStringLiteral("v"));
    EXPECT_FALSE(e.isRepeat);
    EXPECT_EQ(grabbedEvents().size(), 1) << "one press, one report";
    const QStringList lines = received();
    // The core state of a second master's key events leaves out its modifiers; the target sees Ctrl go down.
    EXPECT_EQ(lines.filter("press 55 ").size(), 1) << lines.join('|').toStdString();
    ASSERT_FALSE(tap.decisions().isEmpty());
    EXPECT_FALSE(tap.decisions().last().swallowed);
    EXPECT_FALSE(tap.decisions().last().timedOut);
}

TEST_F(EventTap, ASwallowedCtrlVNeverReachesTheTarget) {
    decide = [](const InterceptedKeyEvent&) { return true; };
    ASSERT_TRUE(fake.ctrlV(55));
    // A report lands in events before decide is even called, so it says nothing about the outcome.
    // The wait is therefore on decisions, where the settled press is entered.
    ASSERT_TRUE(spinUntil([&] { return !tap.decisions().isEmpty(); }));
    // A press that was let through by mistake gets time to arrive before the target's lines are
    // read.
    spinEvents();
    const QStringList lines = received();
    EXPECT_TRUE(lines.contains("press 37 0")) << "Ctrl itself is not grabbed";
    EXPECT_FALSE(lines.filter(QRegularExpression("^(press|release) 55 ")).size()) << lines.join('|').toStdString();
    EXPECT_TRUE(tap.decisions().last().swallowed);
    // The keyboard is not stuck: the next Ctrl+V is decided again.
    decide = [](const InterceptedKeyEvent&) { return false; };
    ASSERT_TRUE(fake.ctrlV(55));
    ASSERT_TRUE(spinUntil([&] { return tap.decisions().size() == 2; }));
    EXPECT_EQ(received().filter("press 55 ").size(), 1);
}

TEST_F(EventTap, TheProgramsOwnCtrlVPassesUntouchedAndUnreported) {
    // Poster and tap share one ledger and one clock. The poster's entries let the tap recognise
    // this press as the program's own, and the pending count of 0 at the end shows that they were
    // used up.
    KeyEventPoster poster(resolver, ledger, clock);
    ASSERT_TRUE(poster.postPaste());
    const QStringList lines = received();
    EXPECT_TRUE(lines.contains("press 55 4")) << lines.join('|').toStdString();
    spinEvents();
    EXPECT_TRUE(grabbedEvents().isEmpty());
    for (const auto& e : events)
        EXPECT_NE(e.keyCode, 37) << "our own Ctrl is not the user's key press";
    // An own press is still entered in decisions, marked as own, although it was not put to
    // decide.
    ASSERT_FALSE(tap.decisions().isEmpty());
    EXPECT_TRUE(tap.decisions().last().own);
    EXPECT_EQ(ledger.pendingCount(clock.now()), 0) << "each ledger entry is spent once";
}

TEST_F(EventTap, ASyntheticCtrlVFromAnotherProgramIsMarkedXTest) {
    ASSERT_TRUE(test::runKeyTool("xdotool", {"key", "ctrl+v"}));
    ASSERT_TRUE(spinUntil([&] { return !grabbedEvents().isEmpty(); }));
    const InterceptedKeyEvent e = grabbedEvents().first();
    EXPECT_EQ(e.origin, InterceptedKeyEvent::Origin::xtest);
    EXPECT_EQ(e.sourceProcessID, -1);
    EXPECT_EQ(e.userData, 0);
    // xdotool types on the core keyboard, so the replayed press carries the Control state 4,
    // unlike one from the second master.
    EXPECT_TRUE(received().contains("press 55 4"));
}

TEST_F(EventTap, TheWatchdogPassesASlowDecision) {
    bool arrivedWhileDeciding = false;
    decide = [&](const InterceptedKeyEvent&) {
        // The clock moves only here, so the timeout does not depend on how fast the machine is.
        clock.advance(0.2); // the decision is still running when the watchdog's time is up
        // decide has not returned yet, so a V that reaches the target now can only have been let
        // go by the watchdog. The true returned afterwards would have swallowed it.
        arrivedWhileDeciding = target.waitForLine("press 55 ").has_value();
        return true; // too late: ignored
    };
    ASSERT_TRUE(fake.ctrlV(55));
    ASSERT_TRUE(spinUntil([&] { return !tap.decisions().isEmpty(); }));
    EXPECT_TRUE(arrivedWhileDeciding) << "the keyboard was let go before the answer came";
    EXPECT_TRUE(tap.decisions().last().timedOut);
    EXPECT_FALSE(tap.decisions().last().swallowed);
}

TEST_F(EventTap, WhileTheHoldIsOnTheWatchdogDropsASlowDecisionInsteadOfPassingIt) {
    struct Case {
        const char* name;
        bool hold;
        bool delivered;
    };
    const QList<Case> cases{
        {"hold on", true, false},
        {"hold off again", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both rounds use the same running tap, so the second one also shows that switching the
        // hold off brings back the passing.
        tap.setHoldOnTimeout(c.hold);
        EXPECT_EQ(tap.holdsOnTimeout(), c.hold);
        // The list grows across rounds: before is 0 in the first and 2 in the second, so the
        // counts below are relative to it.
        const qsizetype before = tap.decisions().size();
        bool releasedWhileDeciding = false;
        decide = [&](const InterceptedKeyEvent&) {
            // The decision is still running when the watchdog's time is up.
            releasedWhileDeciding = spinUntil([&] {
                // Time advances on each turn while the event loop keeps running, until the
                // watchdog itself has entered the press. All of this happens inside decide, before
                // it has answered.
                clock.advance(0.2);
                return tap.decisions().size() > before;
            });
            // The late answer is the opposite of what the watchdog does. With the hold on the
            // press is dropped and this says pass; with it off the press passes and this says
            // swallow. If the late answer counted, the check of swallowed below would fail in both
            // rounds.
            return !c.hold; // too late: ignored
        };
        ASSERT_TRUE(fake.ctrlV(55));
        ASSERT_TRUE(spinUntil([&] { return tap.decisions().size() > before; }));
        EXPECT_TRUE(releasedWhileDeciding) << "the keyboard was let go before the answer came";
        EXPECT_TRUE(tap.decisions().last().timedOut);
        EXPECT_EQ(tap.decisions().last().swallowed, c.hold);
        QStringList lines = received();
        EXPECT_EQ(lines.filter("press 55 ").size(), c.delivered ? 1 : 0) << lines.join('|').toStdString();
        // Waited for rather than read once, since the grab may end a little after the decision is
        // entered.
        EXPECT_TRUE(spinUntil([] { return x11::ownKeyboardGrabActive().load() == 0; }))
            << "the grab ended with the key";

        // The keyboard works on: the next key arrives, and the next Ctrl+V is decided again.
        decide = [](const InterceptedKeyEvent&) { return false; };
        ASSERT_TRUE(fake.key(53, true) && fake.key(53, false));
        ASSERT_TRUE(fake.ctrlV(55));
        // One entry comes from the timed-out press and one from this one. Key 53 adds none, as it
        // is not grabbed.
        ASSERT_TRUE(spinUntil([&] { return tap.decisions().size() == before + 2; }));
        EXPECT_FALSE(tap.decisions().last().timedOut);
        lines = received();
        EXPECT_EQ(lines.filter("press 53 ").size(), 1) << lines.join('|').toStdString();
        EXPECT_EQ(lines.filter("press 55 ").size(), 1) << lines.join('|').toStdString();
    }
}

TEST_F(EventTap, ReportsEveryOtherKeyPressAndClickOnce) {
    ASSERT_TRUE(test::runKeyTool("xdotool", {"key", "a", "v", "shift+v"}));
    // The same key as xdotool's first, but from the fake keyboard, so that the two differ only in
    // origin.
    ASSERT_TRUE(fake.key(38, true) && fake.key(38, false));
    ASSERT_TRUE(test::runKeyTool("xdotool", {"click", "1"}));
    ASSERT_TRUE(test::runKeyTool("xdotool", {"click", "4"})); // the wheel is not a click
    ASSERT_TRUE(test::runKeyTool("xdotool", {"click", "3"}));
    ASSERT_TRUE(spinUntil([&] { return clicks >= 2 && events.size() >= 5; }));
    // The wait above ends at two clicks and five reports. The extra time lets surplus ones arrive,
    // which would then break the exact comparisons.
    spinEvents();
    QStringList seen;
    for (const auto& e : events)
        seen << QStringLiteral("%1:%2:%3").arg(e.keyCode).arg(e.grabbed).arg(int(e.origin));
    // Each entry reads keycode, grabbed, origin. From xdotool, a gives 38, v gives 55, and shift+v
    // gives 50 for Shift and then 55, with origin 1. The last 38 is the fake keyboard's, with
    // origin 0. Nothing is grabbed, as Ctrl is not down.
    EXPECT_EQ(seen.join(' '), QStringLiteral("38:0:1 55:0:1 50:0:1 55:0:1 38:0:0"));
    EXPECT_EQ(events[1].characters, QStringLiteral("v"));
    EXPECT_EQ(events[3].characters, QStringLiteral("V"));
    EXPECT_EQ(events[3].flags, EventFlags::shift);
    EXPECT_EQ(clicks, 2);
}

TEST_F(EventTap, CapsLockDoesNotHideCtrlV) {
    // Caps Lock sets a modifier bit of its own, and X matches the modifiers of a key grab exactly.
    // A grab for Ctrl+V alone would miss this press.
    ASSERT_TRUE(fake.key(66, true) && fake.key(66, false)); // Caps Lock on
    ASSERT_TRUE(fake.ctrlV(55));
    ASSERT_TRUE(spinUntil([&] { return !grabbedEvents().isEmpty(); }));
    const InterceptedKeyEvent e = grabbedEvents().first();
    EXPECT_EQ(e.flags & EventFlags::shortcutMask, EventFlags::command);
    EXPECT_TRUE(e.flags & EventFlags::alphaShift);
    // Caps Lock can turn the character into a capital, so the case is left out of the comparison.
    EXPECT_EQ(e.characters->toLower(), QStringLiteral("v"));
    // The lock outlasts the key press, so it is switched off again before the test ends.
    ASSERT_TRUE(fake.key(66, true) && fake.key(66, false));
    received();
}

TEST_F(EventTap, FollowsTheLayoutToTheNewV) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // Exchanges the keysyms of keycodes 55 and 53, so that V moves to 53. The map belongs to the
    // server and is shared by its clients; a second call puts it back.
    auto swap = [c] {
        xcb_get_keyboard_mapping_reply_t* a =
            xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, 55, 1), nullptr);
        xcb_get_keyboard_mapping_reply_t* b =
            xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, 53, 1), nullptr);
        const int per = a->keysyms_per_keycode;
        // Both rows are copied before either is written, since each one is written to the other's
        // keycode.
        std::vector<xcb_keysym_t> sa(xcb_get_keyboard_mapping_keysyms(a), xcb_get_keyboard_mapping_keysyms(a) + per);
        std::vector<xcb_keysym_t> sb(xcb_get_keyboard_mapping_keysyms(b), xcb_get_keyboard_mapping_keysyms(b) + per);
        xcb_change_keyboard_mapping(c, 1, 55, uint8_t(per), sb.data());
        xcb_change_keyboard_mapping(c, 1, 53, uint8_t(per), sa.data());
        // A round trip: the server handles requests in order, so once this reply is here both
        // changes have been made.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        std::free(a);
        std::free(b);
    };
    swap();
    EXPECT_TRUE(spinUntil([&] { return tap.grabbedKeyCode() == 53; }));
    ASSERT_TRUE(fake.ctrlV(53));
    EXPECT_TRUE(spinUntil([&] { return !grabbedEvents().isEmpty(); }));
    swap();
    // Waiting for 55 shows that the tap follows the way back too, with the usual map restored for
    // later tests.
    EXPECT_TRUE(spinUntil([&] { return tap.grabbedKeyCode() == 55; }));
    xcb_disconnect(c);
    received();
}

// Puts `text` on the CLIPBOARD through xclip, another process, and returns once xclip really owns it (xclip's
// parent may exit before its child has taken the selection).
bool setClipboard(const QString& text) {
    // The text goes into the shell command as it is, between single quotes, so callers pass plain
    // words.
    if (!test::runKeyTool("sh", {"-c", QStringLiteral("printf %s '%1' | xclip -selection clipboard").arg(text)}))
        return false;
    for (int i = 0; i < 500; ++i) {
        QProcess out;
        out.start("xclip", {"-o", "-selection", "clipboard"});
        // Only an exact match of the bytes counts. An old content or a failed read leads to
        // another try, up to 500 in all.
        if (out.waitForFinished(5000) && out.readAllStandardOutput() == text.toUtf8())
            return true;
    }
    return false;
}

// The target's "paste " lines carry the pasted bytes in hex, so "ab" would read 6162.
QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

TEST_F(EventTap, WhatIsOnTheClipboardAtTheReplayIsWhatTheTargetPastes) {
    ASSERT_TRUE(setClipboard("original"));
    decide = [](const InterceptedKeyEvent&) {
        // setClipboard returns only after the new content can be read back, so it is in place
        // before this decision ends and the V is replayed.
        EXPECT_TRUE(setClipboard("replacement")); // written while the key is held
        return false;
    };
    ASSERT_TRUE(fake.ctrlV(55));
    ASSERT_TRUE(spinUntil([&] { return !tap.decisions().isEmpty(); }));
    const std::optional<QString> pasted = target.waitForLine("paste ");
    ASSERT_TRUE(pasted.has_value()) << target.seen().join('|').toStdString();
    EXPECT_EQ(*pasted, "paste " + hex("replacement"));
    received();
}

TEST_F(EventTap, ASwallowedCtrlVFollowedByOurOwnPastesExactlyOnce) {
    ASSERT_TRUE(setClipboard("secret"));
    KeyEventPoster poster(resolver, ledger, clock);
    std::optional<bool> posted;
    // Declared after poster and posted, so it is destroyed before them, and a call still queued on
    // it is dropped rather than run on dead objects.
    QObject context;
    decide = [&](const InterceptedKeyEvent&) {
        EXPECT_TRUE(setClipboard("redacted"));
        // The interceptor's swap: drop the user's Ctrl+V and post ours once the tap has let the keyboard go.
        QMetaObject::invokeMethod(
            &context, [&] { poster.postPasteWhenReady(&context, [&](bool ok) { posted = ok; }); },
            Qt::QueuedConnection);
        // The queued call has not run at this point: it waits for the event loop, so the swallow
        // is answered before our own Ctrl+V is posted.
        return true;
    };
    ASSERT_TRUE(fake.ctrlV(55));
    // The poster's waiting runs on the manual clock. Each turn moves it on by 0.01 while something
    // is scheduled, until the callback has reported.
    ASSERT_TRUE(spinUntil([&] {
        if (!posted && clock.pendingCount() > 0)
            clock.advance(0.01);
        return posted.has_value();
    }));
    EXPECT_TRUE(*posted);
    const std::optional<QString> pasted = target.waitForLine("paste ");
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(*pasted, "paste " + hex("redacted"));
    const QStringList lines = received();
    EXPECT_EQ(lines.filter("press 55 ").size(), 1) << lines.join('|').toStdString();
    EXPECT_EQ(grabbedEvents().size(), 1) << "our own Ctrl+V is not put up for decision";
    // Two presses of V were settled: the user's, which was swallowed, and then our own, which
    // passed without being put to decide.
    ASSERT_EQ(tap.decisions().size(), 2);
    EXPECT_TRUE(tap.decisions()[0].swallowed);
    EXPECT_TRUE(tap.decisions()[1].own);
    EXPECT_FALSE(tap.decisions()[1].swallowed);
}

TEST_F(EventTap, AutoRepeatOfAHeldCtrlVIsMarked) {
    decide = [](const InterceptedKeyEvent&) { return true; };
    ASSERT_TRUE(fake.key(37, true) && fake.key(55, true));
    // Nothing is typed in this loop. The server repeats a held key by itself, in real time, so the
    // test only waits for a report marked as a repeat.
    const bool repeated = spinUntil([&] {
        for (const auto& e : events)
            if (e.keyCode == 55 && e.isRepeat)
                return true;
        return false;
    });
    // The keys are released before repeated is asserted, because a failed ASSERT leaves the test
    // at once and would leave them down.
    ASSERT_TRUE(fake.key(55, false) && fake.key(37, false));
    spinEvents();
    QStringList seen;
    for (const auto& e : events)
        seen << QStringLiteral("%1:%2:%3").arg(e.keyCode).arg(e.grabbed).arg(e.isRepeat);
    ASSERT_TRUE(repeated) << seen.join(' ').toStdString();
    EXPECT_FALSE(events.first().isRepeat);
    const QStringList lines = received();
    EXPECT_FALSE(lines.filter(QRegularExpression("^(press|release) 55 ")).size()) << lines.join('|').toStdString();
    EXPECT_EQ(x11::ownKeyboardGrabActive().load(), 0) << "the grab's bookkeeping ended with the key";
}

TEST_F(EventTap, WhileCtrlVIsHeldTheKeysReadAsDownSoASwapMustPostAfterTheDecision) {
    KeyEventPoster poster(resolver, ledger, clock);
    std::optional<KeyEventPoster::Readiness> during;
    decide = [&](const InterceptedKeyEvent&) {
        // Ctrl and V are both down at this moment, and the poster has to notice that although the
        // tap is holding back the V.
        during = poster.readiness();
        return true;
    };
    Xconn x;
    x.key(37, true);
    x.key(55, true);
    ASSERT_TRUE(spinUntil([&] { return during.has_value(); }));
    EXPECT_EQ(*during, KeyEventPoster::Readiness::keysDown);
    x.key(55, false);
    x.key(37, false);
    // Its sync makes sure that both releases have been handled before the readiness is read again.
    received();
    EXPECT_EQ(poster.readiness(), KeyEventPoster::Readiness::ready);
}

TEST_F(EventTap, ASwapPostedFromInsideTheDecisionLandsOnceTheUserLetsGo) {
    ASSERT_TRUE(setClipboard("secret"));
    KeyEventPoster poster(resolver, ledger, clock);
    std::optional<bool> posted;
    QObject context;
    bool decided = false;
    decide = [&](const InterceptedKeyEvent&) {
        EXPECT_TRUE(setClipboard("redacted"));
        // Called directly from the decision here, not queued, so the poster itself has to wait
        // until the keys are up.
        poster.postPasteWhenReady(&context, [&](bool ok) { posted = ok; });
        decided = true;
        return true;
    };
    Xconn x; // the core keyboard, whose held keys the poster sees
    x.key(37, true);
    x.key(55, true);
    ASSERT_TRUE(spinUntil([&] { return decided; }));
    // Time passes with the keys still down. A poster that waited only for a delay could post here,
    // and the pasted text would then mix with the user's own keys.
    clock.advance(0.05);
    EXPECT_FALSE(posted.has_value()) << "Ctrl+V is still held";
    x.key(55, false);
    x.key(37, false);
    ASSERT_TRUE(spinUntil([&] {
        if (!posted && clock.pendingCount() > 0)
            clock.advance(0.01);
        return posted.has_value();
    }));
    EXPECT_TRUE(*posted);
    const std::optional<QString> pasted = target.waitForLine("paste ");
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(*pasted, "paste " + hex("redacted"));
    const QStringList lines = received();
    EXPECT_EQ(lines.filter("press 55 ").size(), 1) << lines.join('|').toStdString();
}

TEST_F(EventTap, OurOwnGrabIsNotTakenForAPasswordPrompt) {
    SecureInputMonitor monitor;
    std::optional<bool> secureDuringDecision;
    decide = [&](const InterceptedKeyEvent&) {
        // The tap has the keyboard grabbed while decide runs, which is the moment at which the
        // monitor could mistake that grab for another program's.
        secureDuringDecision = monitor.isSecureInputEnabled();
        return false;
    };
    ASSERT_TRUE(fake.ctrlV(55));
    ASSERT_TRUE(spinUntil([&] { return secureDuringDecision.has_value(); }));
    EXPECT_FALSE(*secureDuringDecision);
    received();
    EXPECT_FALSE(monitor.isSecureInputEnabled());
}

} // namespace
} // namespace vimo

namespace vimo {
namespace {

// Qt ends the process with exit() when the X server goes away: static objects such as the shared clock are
// destroyed then, while nothing destroys the services that use them. The tap stops before the clock goes.
TEST(EventTapAtExit, StopsBeforeStaticObjectsAreDestroyed) {
    // In this style the child runs the test binary anew instead of going on from a bare fork, so
    // it starts without threads or X connections inherited from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Tap, layout, resolver and ledger are never deleted, so no destructor stops the tap; that has
    // to happen during exit() itself. A failed start ends the child with 2 through _Exit, which
    // skips the exit handlers and cannot be taken for the expected 0.
    EXPECT_EXIT(
        {
            static test::ExitWatchClock clock;
            // Never destroyed, as at exit().
            auto* layout = new SystemKeyboardLayout;
            auto* resolver = new VKeyCodeResolver(*layout);
            auto* ledger = new KeyEventLedger;
            auto* tap = new PasteEventTap(*resolver, *ledger, clock);
            if (!tap->start())
                std::_Exit(2);
            clock.stillRunning = [tap] { return tap->isRunning(); };
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(EventTapWithoutDisplay, DoesNotStartAndKeepsNoState) {
    test::ManualClock clock;
    SystemKeyboardLayout layout(":4242");
    VKeyCodeResolver resolver(layout);
    KeyEventLedger ledger;
    PasteEventTap::Options options;
    // Layout and tap take the display name separately, so both are given the same one, on which no
    // server is expected to answer.
    options.displayName = ":4242";
    PasteEventTap tap(resolver, ledger, clock, options);
    EXPECT_FALSE(tap.start());
    EXPECT_FALSE(tap.isRunning());
    // Zero stands for no grabbed key.
    EXPECT_EQ(tap.grabbedKeyCode(), 0);
    EXPECT_FALSE(tap.start()) << "and tries again afresh";
}

} // namespace
} // namespace vimo
