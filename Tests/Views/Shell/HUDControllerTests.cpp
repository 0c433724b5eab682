/*
 * Drives the HUD controller with a hand-advanced clock and a presenter that only records, so the
 * timing of notices is checked without a window or real waiting. Showing a notice reaches the
 * presenter at once and leaves a dismissal pending on the clock; advancing the clock past the
 * duration fires it. The tests follow that pending dismissal through expiry, replacement, hiding
 * and the controller's destruction. The wording of the notices is checked separately from a table.
 */
#include "Support/ManualClock.h"
#include "Views/Panel/Logic/HUDController.h"

#include <gtest/gtest.h>
#include <memory>

using namespace vimo;

namespace {

// Keeps every notice with the pointer position it was given, so a test can check both what was
// shown and where. Dismissals are only counted.
struct RecordingPresenter final : HUDPresenting {
    struct Shown {
        PanelNotice notice;
        QPoint pointer;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    QList<Shown> presented;
    int dismissals = 0;
    void present(const PanelNotice& notice, QPoint pointer) override { presented.append({notice, pointer}); }
    void dismiss() override { ++dismissals; }
};

// The controller is declared last because it uses the clock, the presenter and the pointer:
// members are destroyed in reverse order, so it goes first.
struct HUDFixture : ::testing::Test {
    test::ManualClock clock;
    RecordingPresenter presenter;
    QPoint pointer{20, 30};
    // The position is supplied by a callback that reads the fixture's member, so a test can move
    // the pointer between two notices by assigning to it.
    HUDController hud{presenter, clock, HUDController::kDuration, [this] { return pointer; }};
};

} // namespace

// Only a count of exactly one takes the singular: 0 and 2 both give "secrets".
TEST(PanelNoticeTest, TitlesCaptionsAndSymbols) {
    struct Case {
        PanelNotice notice;
        const char16_t* title;
        const char16_t* caption;
        const char* symbol;
    } cases[] = {
        {PanelNotice::copied(false), u"Copied", u"Press \u2318V to paste.", "square.on.square"},
        {PanelNotice::copied(true), u"Copied", u"Press \u2318V to paste. Allow Accessibility to skip this step.",
         "square.on.square"},
        {PanelNotice::redacted(1), u"1 secret redacted", u"\u2325\u21A9 in Vimo pastes the original",
         "checkmark.shield"},
        {PanelNotice::redacted(2), u"2 secrets redacted", u"\u2325\u21A9 in Vimo pastes the original",
         "checkmark.shield"},
        {PanelNotice::redacted(0), u"0 secrets redacted", u"\u2325\u21A9 in Vimo pastes the original",
         "checkmark.shield"},
        {PanelNotice::redacted(12), u"12 secrets redacted", u"\u2325\u21A9 in Vimo pastes the original",
         "checkmark.shield"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.notice.title(), QString::fromUtf16(c.title));
        EXPECT_EQ(c.notice.caption(), QString::fromUtf16(c.caption)) << c.notice.title().toStdString();
        EXPECT_EQ(c.notice.symbolName(), QString::fromLatin1(c.symbol));
    }
    // The tests below compare notices with ==, which would prove little if notices of the same
    // kind but different content counted as equal.
    EXPECT_NE(PanelNotice::copied(false), PanelNotice::copied(true));
    EXPECT_NE(PanelNotice::redacted(1), PanelNotice::redacted(2));
}

TEST_F(HUDFixture, ANoticeStaysForItsDurationBesideThePointer) {
    hud.show(PanelNotice::copied(false));
    EXPECT_EQ(presenter.presented, QList<RecordingPresenter::Shown>({{PanelNotice::copied(false), {20, 30}}}));
    EXPECT_EQ(hud.current(), PanelNotice::copied(false));
    // One millisecond short of the duration: 1.599 + 0.001 makes the 1.6 seconds at which the
    // notice goes.
    clock.advance(1.599);
    EXPECT_EQ(presenter.dismissals, 0);
    clock.advance(0.001);
    EXPECT_EQ(presenter.dismissals, 1);
    EXPECT_EQ(hud.current(), std::nullopt);
    // Further time must not dismiss again, and nothing may be left waiting on the clock.
    clock.advance(10);
    EXPECT_EQ(presenter.dismissals, 1);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(HUDFixture, ASecondNoticeReplacesTheFirstAndRestartsTheTime) {
    hud.show(PanelNotice::copied(false));
    clock.advance(1.0);
    pointer = {400, 300};
    hud.show(PanelNotice::redacted(2));
    EXPECT_EQ(presenter.presented.size(), 2);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the commas
    // inside the braces.
    EXPECT_EQ(presenter.presented.last(), (RecordingPresenter::Shown{PanelNotice::redacted(2), {400, 300}}));
    EXPECT_EQ(presenter.dismissals, 0);

    clock.advance(0.6); // the first notice's time is up, but its dismissal was cancelled
    EXPECT_EQ(presenter.dismissals, 0);
    EXPECT_EQ(hud.current(), PanelNotice::redacted(2));
    // The second notice came at 1.0 and is due at 2.6. The clock now reaches 1.0 + 0.6 + 0.999 =
    // 2.599, just before that.
    clock.advance(0.999);
    EXPECT_EQ(presenter.dismissals, 0);
    clock.advance(0.001);
    EXPECT_EQ(presenter.dismissals, 1);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(HUDFixture, HideTakesTheNoticeAwayAndCancelsItsDismissal) {
    hud.show(PanelNotice::redacted(1));
    hud.hide();
    EXPECT_EQ(presenter.dismissals, 1);
    EXPECT_EQ(hud.current(), std::nullopt);
    EXPECT_EQ(clock.pendingCount(), 0);
    // Well past the duration, so a dismissal that survived hide() would raise the count to 2.
    clock.advance(5);
    EXPECT_EQ(presenter.dismissals, 1);
}

TEST(HUDControllerTest, ADismissalOutlivingItsControllerDoesNothing) {
    test::ManualClock clock;
    RecordingPresenter presenter;
    {
        // The inner scope destroys the controller while its dismissal is still due; the clock and
        // the presenter live on, so a late callback would have something to run on and be counted.
        HUDController hud(presenter, clock, 1.6, [] { return QPoint(); });
        hud.show(PanelNotice::copied(true));
    }
    clock.advance(2);
    EXPECT_EQ(presenter.dismissals, 0);
}
