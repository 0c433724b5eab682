// The tray icon's state and the status menu as pure functions of what the services report.
#include "Views/MenuBar/Logic/MenuBarIconState.h"
#include "Views/MenuBar/Logic/StatusMenu.h"

#include <gtest/gtest.h>

using namespace vimo;
using Kind = MenuBarIconState::Kind;

// The icon can show one thing at a time. A non-empty progress wins over both pauses, and paused
// capture wins over paused protection, so with all three set the result is the stack.
TEST(MenuBarIconState, OneAccessoryByPriorityStackThenCaptureThenProtection) {
    struct Case {
        std::optional<QString> progress;
        bool protection;
        bool capture;
        Kind expected;
    } cases[] = {
        {std::nullopt, false, false, Kind::idle},
        {std::nullopt, true, false, Kind::protectionPaused},
        {std::nullopt, false, true, Kind::capturePaused},
        {std::nullopt, true, true, Kind::capturePaused},
        {"2/5", true, true, Kind::stack},
        {"2/5", true, false, Kind::stack},
        {QString(""), false, true, Kind::capturePaused}, // an empty progress is no stack
        {QString(""), false, false, Kind::idle},
    };
    for (const Case& c : cases) {
        const MenuBarIconState state(c.progress, c.protection, c.capture);
        EXPECT_EQ(state.kind(), c.expected) << c.progress.value_or("none").toStdString() << c.protection << c.capture;
        // The progress is dereferenced only in the stack cases, which all have one. For the other
        // kinds the state must report an empty text, even when it was given a progress.
        EXPECT_EQ(state.progress(), c.expected == Kind::stack ? *c.progress : QString());
    }
}

// Capture counts as paused when the status is anything but running or the clipboard access
// anything but allowed; either is enough. Secure input stands for paused protection, and a stack
// in progress hides them both.
TEST(MenuBarIconState, FromTheServices) {
    using S = CaptureStatus;
    using A = PasteboardAccessState;
    const std::optional<PasteStackProgress> none;
    // The two numbers are joined with a slash, so this one becomes "2/5".
    const PasteStackProgress second{2, 5};
    struct Case {
        const char* name;
        S status;
        A access;
        std::optional<PasteStackProgress> stack;
        bool secure;
        MenuBarIconState expected;
    } cases[] = {
        {"all well", S::running, A::allowed, none, false, MenuBarIconState::idle()},
        {"paused by the user", S::pausedUser, A::allowed, none, false, MenuBarIconState::capturePaused()},
        {"stopped by a store error", S::pausedStoreError, A::allowed, none, false, MenuBarIconState::capturePaused()},
        {"access ask", S::running, A::ask, none, false, MenuBarIconState::capturePaused()},
        {"access denied", S::running, A::denied, none, false, MenuBarIconState::capturePaused()},
        {"secure input", S::running, A::allowed, none, true, MenuBarIconState::protectionPaused()},
        {"paused with secure input", S::pausedUser, A::allowed, none, true, MenuBarIconState::capturePaused()},
        {"stack with secure input", S::running, A::allowed, second, true, MenuBarIconState::stack("2/5")},
        {"stack while paused", S::pausedUser, A::denied, second, false, MenuBarIconState::stack("2/5")},
        {"stack of ten", S::running, A::allowed, PasteStackProgress{10, 12}, false, MenuBarIconState::stack("10/12")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuBarIconState::from(c.status, c.access, c.stack, c.secure), c.expected) << c.name;
}

// The label reads "2 of 5" only if the progress, split at slashes with empty pieces dropped,
// leaves exactly two whole numbers; otherwise the text is repeated as it stands. "2//5" leaves 2
// and 5 and passes, while "/5" leaves a single piece and "2/ /5" three. A number needs plain
// digits, with an optional sign, and must fit in 64 signed bits: 9223372036854775807 is the
// largest that does, and one more falls back to the raw text.
TEST(MenuBarIconState, AccessibilityLabels) {
    struct Case {
        MenuBarIconState state;
        const char* label;
    } cases[] = {
        {MenuBarIconState::idle(), "Vimo"},
        {MenuBarIconState::capturePaused(), "Vimo, capture paused"},
        {MenuBarIconState::protectionPaused(), "Vimo, paste protection paused"},
        {MenuBarIconState::stack("2/5"), "Vimo, pasting 2 of 5"},
        {MenuBarIconState::stack(" 2 /\t5 "), "Vimo, pasting 2 of 5"}, // pieces trimmed of spaces and tabs
        {MenuBarIconState::stack("+2/-5"), "Vimo, pasting +2 of -5"},  // signs stay as written
        {MenuBarIconState::stack("2//5"), "Vimo, pasting 2 of 5"},     // empty pieces left out
        {MenuBarIconState::stack("/5"), "Vimo, pasting /5"},
        {MenuBarIconState::stack("a/5"), "Vimo, pasting a/5"},
        {MenuBarIconState::stack("2/5/7"), "Vimo, pasting 2/5/7"},
        {MenuBarIconState::stack("2/ /5"), "Vimo, pasting 2/ /5"}, // a blank piece is a piece, not a number
        {MenuBarIconState::stack("+/5"), "Vimo, pasting +/5"},
        {MenuBarIconState::stack("2/5\n"), "Vimo, pasting 2/5\n"}, // only spaces and tabs are trimmed
        {MenuBarIconState::stack("2.0/5"), "Vimo, pasting 2.0/5"},
        {MenuBarIconState::stack(QString::fromUtf8("\xef\xbc\x92/5")), "Vimo, pasting \xef\xbc\x92/5"}, // full-width 2
        {MenuBarIconState::stack("9223372036854775807/1"), "Vimo, pasting 9223372036854775807 of 1"},
        {MenuBarIconState::stack("-9223372036854775808/1"), "Vimo, pasting -9223372036854775808 of 1"},
        {MenuBarIconState::stack("9223372036854775808/1"), "Vimo, pasting 9223372036854775808/1"},
        {MenuBarIconState::stack("18446744073709551616/1"), "Vimo, pasting 18446744073709551616/1"},
    };
    // Compared as std::string, so that a mismatch prints readable text.
    for (const Case& c : cases)
        EXPECT_EQ(c.state.accessibilityLabel().toStdString(), std::string(c.label)) << c.state.progress().toStdString();
}

// The menu depends on the capture status alone, and only in the wording of its second entry. Order
// and separators are part of the comparison, so moving an entry fails the test.
TEST(StatusMenu, EntriesForEveryCaptureStatus) {
    using Item = StatusMenuItem;
    using A = StatusMenuAction;
    for (const CaptureStatus status :
         {CaptureStatus::running, CaptureStatus::pausedStoreError, CaptureStatus::pausedUser}) {
        // Only a pause made by the user offers to resume. After a store error the entry still says
        // "Pause Capture", although the icon shows capture as paused.
        const QString pause = status == CaptureStatus::pausedUser ? "Resume Capture" : "Pause Capture";
        // Both wordings carry the same toggle action, so the receiver has to decide from the
        // current state what the click does.
        const QList<Item> expected{
            Item::item("Open Vimo", A::openPanel),
            Item::item(pause, A::togglePause),
            Item::separator(),
            Item::item(QString::fromUtf8("Settings\u2026"), A::openSettings),
            Item::separator(),
            Item::item("Quit Vimo", A::quit),
        };
        EXPECT_EQ(makeStatusMenu(status), expected) << int(status);
    }
}
