/*
 * Drives the shortcut recorder's state machine directly with key codes and modifier sets, without
 * a window. A typical test builds a Fixture, starts recording, feeds it keys and modifier changes,
 * then compares the visible state and the callback log. A key press while recording can be
 * accepted, rejected with a problem that leaves recording on, or treated as a command to clear or
 * cancel. The log matters as much as the final value, because listeners must hear that recording
 * ended before they hear of a new shortcut.
 */
#include "BelorDesign/Components/BelorShortcutRecorderModel.h"

#include <gtest/gtest.h>

using namespace vimo;
using M = BelorShortcut::Modifiers;

namespace {
// Key code 8 is C on the default layout, so this reads as shift, command, C in the expectations
// below.
const BelorShortcut kPanel{8, M::shift() | M::command()};

// A model with its callbacks written into one log, in the order they run.
struct Fixture {
    // The default for def means that a test naming only a start value still has a shortcut to
    // reset to. An empty usedBy leaves the model without an owner to ask about conflicts.
    explicit Fixture(std::optional<BelorShortcut> start, std::optional<BelorShortcut> def = kPanel,
                     BelorShortcutValidator::UsedBy usedBy = {})
        : model(start, def, std::move(usedBy)) {
        // Both callbacks capture this, so a Fixture has to stay where it was built; a copy or a
        // move would leave them writing to the old object's log.
        model.onChange = [this](std::optional<BelorShortcut> s) {
            log << (s ? "change:" + s->compactDescription() : QStringLiteral("change:none"));
        };
        model.onRecordingChange = [this](bool on) { log << (on ? "recording:on" : "recording:off"); };
    }
    BelorShortcutRecorderModel model;
    QStringList log;
};
} // namespace

TEST(BelorShortcutRecorderModel, FreshModelWithoutShortcut) {
    Fixture f(std::nullopt, std::nullopt);
    EXPECT_EQ(f.model.placeholder(), QStringLiteral("Record shortcut"));
    EXPECT_TRUE(f.model.keycaps().isEmpty());
    EXPECT_FALSE(f.model.showsClear());
    EXPECT_FALSE(f.model.showsReset());
    EXPECT_FALSE(f.model.resetTitle());
    EXPECT_EQ(f.model.accessibilityValue(), "No shortcut");
    // The result of keyDown tells the caller whether the key was consumed. An idle model returns
    // false, so the key can go on to whoever else handles it.
    EXPECT_FALSE(f.model.keyDown(40, M::command())); // idle: nothing consumed
    EXPECT_TRUE(f.log.isEmpty());
}

TEST(BelorShortcutRecorderModel, AcceptedComboEndsRecordingBeforeTheChange) {
    Fixture f(kPanel);
    EXPECT_EQ(f.model.keycaps(), QStringList({"\u21E7", "\u2318", "C"}));
    EXPECT_FALSE(f.model.placeholder());
    f.model.startRecording();
    f.model.startRecording(); // a second start is ignored
    EXPECT_EQ(f.model.placeholder(), QStringLiteral("Type shortcut"));
    EXPECT_EQ(f.model.hint(), QStringLiteral("Esc to cancel \u00B7 Delete to clear"));
    EXPECT_EQ(f.model.accessibilityValue(), "Recording. Type a shortcut");
    EXPECT_FALSE(f.model.showsClear());
    EXPECT_FALSE(f.model.showsReset());
    // While recording, the keycaps follow the held modifiers instead of the stored shortcut, so
    // they shrink from three caps to one here.
    f.model.modifiersChanged(M::command());
    EXPECT_EQ(f.model.keycaps(), QStringList({"\u2318"}));
    EXPECT_TRUE(f.model.keyDown(40, M::command()));
    // A single recording:on also proves that the second startRecording call reported nothing.
    EXPECT_EQ(f.log, QStringList({"recording:on", "recording:off", "change:\u2318K"}));
    EXPECT_FALSE(f.model.isRecording());
    EXPECT_TRUE(f.model.pressed().isEmpty());
    EXPECT_EQ(f.model.shortcut(), (BelorShortcut{40, M::command()}));
    // Reset is offered because the stored value, command K, now differs from the default.
    EXPECT_TRUE(f.model.showsReset());
    EXPECT_EQ(f.model.resetTitle(), QStringLiteral("Reset to \u21E7\u2318C"));
}

TEST(BelorShortcutRecorderModel, ProblemStaysUntilAModifierIsPressed) {
    Fixture f(kPanel);
    f.model.startRecording();
    // Shift alone is not enough for a letter. The key is still consumed, and the rejected
    // combination stays in pressed() so the message has something to refer to.
    EXPECT_TRUE(f.model.keyDown(0, M::shift()));
    EXPECT_EQ(f.model.problem(), BelorShortcutProblem::needsModifier());
    EXPECT_EQ(f.model.pressed(), QStringList({"\u21E7", "A"}));
    EXPECT_FALSE(f.model.hint());
    EXPECT_EQ(f.model.accessibilityValue(), "Add \u2318, \u2325 or \u2303");
    f.model.modifiersChanged({}); // releasing shift keeps the rejected combination on screen
    EXPECT_EQ(f.model.pressed(), QStringList({"\u21E7", "A"}));
    EXPECT_TRUE(f.model.problem());
    f.model.modifiersChanged(M::option());
    EXPECT_FALSE(f.model.problem());
    EXPECT_EQ(f.model.pressed(), QStringList({"\u2325"}));
    // With the problem gone the caps are live again, so releasing option empties them, unlike the
    // release of shift above.
    f.model.modifiersChanged({});
    EXPECT_TRUE(f.model.pressed().isEmpty());
    EXPECT_TRUE(f.model.isRecording());
}

TEST(BelorShortcutRecorderModel, ReleasingARejectedCombosModifiersOneByOneKeepsItsProblem) {
    // This owner claims every combination, so any that passes the earlier checks ends up as taken.
    Fixture f(kPanel, kPanel, [](const BelorShortcut&) { return std::optional<QString>("another application"); });
    f.model.startRecording();
    EXPECT_TRUE(f.model.keyDown(38, M::control() | M::option()));
    ASSERT_EQ(f.model.problem(), BelorShortcutProblem::taken("another application"));
    // The keys come up one at a time: option first, control still held, then control.
    for (const M held : {M::control() | M::option(), M::control(), M()}) {
        // Each held set is a part of the rejected one: both modifiers, then control, then none. A
        // set like that counts as letting go, not as a new attempt, so the message and all three
        // caps survive.
        f.model.modifiersChanged(held);
        EXPECT_EQ(f.model.problem(), BelorShortcutProblem::taken("another application"));
        EXPECT_EQ(f.model.pressed(), QStringList({"\u2303", "\u2325", "J"}));
    }
    f.model.modifiersChanged(M::command()); // a modifier the rejected combination did not have
    EXPECT_FALSE(f.model.problem());
    EXPECT_EQ(f.model.pressed(), QStringList({"\u2318"}));
    EXPECT_EQ(f.model.shortcut(), kPanel);
}

TEST(BelorShortcutRecorderModel, ReservedThenEscapeKeepsTheOldShortcut) {
    Fixture f(kPanel);
    f.model.startRecording();
    // Key code 12 is Q on the default layout. A reserved combination is consumed and reported, and
    // recording goes on so that the user can try another.
    EXPECT_TRUE(f.model.keyDown(12, M::command()));
    EXPECT_EQ(f.model.problem(), BelorShortcutProblem::reserved("\u2318Q quits apps. Try another."));
    EXPECT_TRUE(f.model.isRecording());
    EXPECT_TRUE(f.model.keyDown(53, {}));
    EXPECT_FALSE(f.model.isRecording());
    EXPECT_FALSE(f.model.problem());
    EXPECT_EQ(f.model.shortcut(), kPanel);
    // Cancelling reports the end of recording but no change, since the stored shortcut was never
    // touched.
    EXPECT_EQ(f.log, QStringList({"recording:on", "recording:off"}));
}

TEST(BelorShortcutRecorderModel, SpecialKeysWithoutModifiers) {
    struct Case {
        quint16 key;
        bool startWithShortcut;
        bool consumed;
        QStringList log;
        bool shortcutAfter;
    };
    // Codes 51 and 117 clear the shortcut, but with none stored (third row) recording just ends
    // and no change is reported. Code 53 cancels. Code 48, Tab, cancels as well but is not
    // consumed, so it can still move the focus.
    const Case cases[] = {
        {51, true, true, {"recording:on", "recording:off", "change:none"}, false},
        {117, true, true, {"recording:on", "recording:off", "change:none"}, false},
        {51, false, true, {"recording:on", "recording:off"}, false},
        {53, true, true, {"recording:on", "recording:off"}, true},
        {48, true, false, {"recording:on", "recording:off"}, true},
    };
    for (const Case& c : cases) {
        // The default shortcut is kPanel in every row; only the start value varies.
        Fixture f(c.startWithShortcut ? std::optional(kPanel) : std::nullopt);
        f.model.startRecording();
        EXPECT_EQ(f.model.keyDown(c.key, {}), c.consumed) << c.key;
        EXPECT_EQ(f.log, c.log) << c.key;
        EXPECT_EQ(f.model.shortcut().has_value(), c.shortcutAfter) << c.key;
    }
    // With a modifier, Delete is an ordinary key and an acceptable shortcut.
    Fixture f(kPanel);
    f.model.startRecording();
    EXPECT_TRUE(f.model.keyDown(51, M::command()));
    EXPECT_EQ(f.model.shortcut(), (BelorShortcut{51, M::command()}));
}

TEST(BelorShortcutRecorderModel, PressingTheCurrentShortcutOnlyEndsRecording) {
    Fixture f(kPanel);
    f.model.startRecording();
    // The combination is accepted, but it equals the stored value, so the log has no change entry.
    EXPECT_TRUE(f.model.keyDown(8, M::shift() | M::command()));
    EXPECT_EQ(f.log, QStringList({"recording:on", "recording:off"}));
}

TEST(BelorShortcutRecorderModel, ClearResetCancelAndOutsideAssignment) {
    Fixture f(BelorShortcut{40, M::command()});
    EXPECT_TRUE(f.model.showsClear());
    f.model.startRecording();
    // Resetting in the middle of a recording first ends it and then reports the default as the new
    // value, the same order as for a typed shortcut.
    f.model.resetToDefault();
    EXPECT_EQ(f.log, QStringList({"recording:on", "recording:off", "change:\u21E7\u2318C"}));
    EXPECT_FALSE(f.model.showsReset());
    f.log.clear();
    f.model.resetToDefault(); // already the default: nothing
    EXPECT_TRUE(f.log.isEmpty());
    f.model.clear();
    EXPECT_EQ(f.log, QStringList({"change:none"}));
    // Clearing an absent shortcut is no change, so the log keeps its single entry.
    f.model.clear();
    EXPECT_EQ(f.log.size(), 1);
    EXPECT_TRUE(f.model.showsReset()); // absent differs from the default
    f.log.clear();
    f.model.startRecording();
    f.model.cancel();
    // The second cancel finds the model idle and adds nothing to the log.
    f.model.cancel();
    EXPECT_EQ(f.log, QStringList({"recording:on", "recording:off"}));
    f.log.clear();
    // A value assigned from outside is shown at once but not reported through onChange; the
    // assigning side already knows it.
    f.model.setShortcut(BelorShortcut{96, {}});
    EXPECT_EQ(f.model.keycaps(), QStringList({"F5"}));
    EXPECT_EQ(f.model.accessibilityValue(), "F5");
    EXPECT_TRUE(f.log.isEmpty());
    f.model.modifiersChanged(M::command()); // idle: nothing
    EXPECT_TRUE(f.model.pressed().isEmpty());

    Fixture noDefault(kPanel, std::nullopt);
    noDefault.model.startRecording();
    noDefault.model.resetToDefault(); // without a default: nothing, recording goes on
    EXPECT_TRUE(noDefault.model.isRecording());
}

TEST(BelorShortcutRecorderModel, ClearWhileRecordingReportsTheEndFirst) {
    Fixture f(kPanel);
    f.model.startRecording();
    f.model.keyDown(0, M::shift()); // a problem on screen
    f.model.clear();
    // Clearing takes the same path out of recording as an accepted key: the end comes first, then
    // the change, and the problem and its caps are dropped as well.
    EXPECT_EQ(f.log, QStringList({"recording:on", "recording:off", "change:none"}));
    EXPECT_FALSE(f.model.problem());
    EXPECT_TRUE(f.model.pressed().isEmpty());
    EXPECT_EQ(f.model.placeholder(), QStringLiteral("Record shortcut"));
}

TEST(BelorShortcutRecorderModel, TakenComboStaysRecordingWithItsMessage) {
    // Only key code 40 is claimed here, and the returned text becomes the owner's name inside the
    // message.
    Fixture f(kPanel, kPanel, [](const BelorShortcut& s) -> std::optional<QString> {
        return s.keyCode == 40 ? std::optional<QString>("Open Panel") : std::nullopt;
    });
    f.model.startRecording();
    EXPECT_TRUE(f.model.keyDown(40, M::command()));
    EXPECT_EQ(f.model.accessibilityValue(), "Already used by Open Panel. Try another.");
    EXPECT_EQ(f.model.pressed(), QStringList({"\u2318", "K"}));
    EXPECT_TRUE(f.model.isRecording());
}
