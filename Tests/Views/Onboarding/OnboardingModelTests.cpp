// The first-run model over fakes of both permission probes, on the manual clock.
#include "OnboardingFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace vimo {
namespace {

using test::OnboardingParts;
using Mods = BelorShortcut::Modifiers;

// This application is in the default protected list and among the suggested presets, so toggling
// it on fresh settings removes it first.
const AppRef kSlack{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack")};

// Order and duplicates are kept, so comparing the result also checks where an entry stands and
// that it occurs once.
QList<QString> ids(const QList<AppRef>& apps) {
    QList<QString> out;
    for (const AppRef& app : apps)
        out << app.bundleID;
    return out;
}

TEST(OnboardingViewModel, StartsFromWhatTheProbesAndTheSettingsSayNow) {
    struct Case {
        bool trusted;
        PasteboardAccessState access;
        bool showsPasteboardRow;
        bool pasteboardGranted;
        bool allGranted;
    };
    // Accessibility is always required, while the clipboard counts only when its row is shown.
    // Both ask and denied count as not granted: with trust and ask, the whole is granted without
    // the row and not granted with it.
    const Case cases[] = {
        {true, PasteboardAccessState::allowed, false, true, true},
        {true, PasteboardAccessState::ask, false, false, true}, // the clipboard plays no part without its row
        {true, PasteboardAccessState::ask, true, false, false},
        {true, PasteboardAccessState::denied, true, false, false},
        {false, PasteboardAccessState::allowed, true, true, false},
        {true, PasteboardAccessState::allowed, true, true, true},
    };
    for (const Case& c : cases) {
        // The probes are set before the model is made, because it reads them while being built; no
        // polling runs here that could pick up a later change.
        OnboardingParts parts;
        parts.accessibility.trusted = c.trusted;
        parts.privacy.state = c.access;
        const auto model = parts.makeModel(c.showsPasteboardRow);
        EXPECT_EQ(model->stepIndex(), 0);
        EXPECT_EQ(model->accessibilityGranted(), c.trusted);
        EXPECT_EQ(model->pasteboardGranted(), c.pasteboardGranted);
        EXPECT_EQ(model->allGranted(), c.allGranted) << c.trusted << int(c.access) << c.showsPasteboardRow;
        EXPECT_FALSE(model->isPolling());
        EXPECT_FALSE(model->didComplete());
    }
    OnboardingParts parts;
    EXPECT_FALSE(parts.makeModel()->showsPasteboardRow());
    // The model publishes a set, so the stored list is turned into one and its order plays no
    // part.
    QSet<QString> defaults;
    for (const AppRef& app : parts.settings.snapshot().protectedApps)
        defaults.insert(app.bundleID);
    EXPECT_EQ(parts.makeModel()->protectedBundleIDs(), defaults);
}

TEST(OnboardingViewModel, OffersTheSixProtectedPresetsOfTheFirstPresetVersionInTableOrder) {
    // Lists are compared here, not sets, so a changed order fails as well as a changed member.
    EXPECT_EQ(ids(OnboardingViewModel::suggestedProtectedApps()),
              (QList<QString>{"com.openai.chat", "com.anthropic.claudefordesktop", "ai.perplexity.mac",
                              "com.tinyspeck.slackmacgap", "com.microsoft.teams2", "com.hnc.Discord"}));
}

TEST(OnboardingViewModel, FinishingWritesTheFlagAndCompletesOnceWithPollingAlreadyStopped) {
    OnboardingParts parts;
    const auto model = parts.makeModel();
    model->startPolling();
    ASSERT_TRUE(model->isPolling());
    ASSERT_EQ(parts.clock.pendingCount(), 1);
    // These start at the opposite of what is expected, so the checks fail if the callback never
    // runs.
    bool pollingAtCompletion = true;
    int pendingAtCompletion = -1;
    bool flagAtCompletion = false;
    // The callback looks at the model and the settings from inside the completion. The flag must
    // be written and the clock's task cancelled before it is called, since whoever is told may act
    // on both at once.
    parts.onComplete = [&] {
        ++parts.completions;
        pollingAtCompletion = model->isPolling();
        pendingAtCompletion = parts.clock.pendingCount();
        flagAtCompletion = parts.settings.snapshot().hasCompletedOnboarding;
    };

    model->finish();
    EXPECT_EQ(parts.completions, 1);
    EXPECT_FALSE(pollingAtCompletion);
    EXPECT_EQ(pendingAtCompletion, 0);
    EXPECT_TRUE(flagAtCompletion);
    EXPECT_TRUE(model->didComplete());

    // The log of writes is compared as a whole, so a second finish that wrote the same flag again
    // would be noticed.
    const QStringList writes = parts.defaults->writes();
    model->finish();
    EXPECT_EQ(parts.completions, 1);
    EXPECT_EQ(parts.defaults->writes(), writes);
    const int reads = parts.accessibility.reads;
    // Five seconds would bring five more reads if the polling were still alive.
    parts.clock.advance(5);
    EXPECT_EQ(parts.accessibility.reads, reads);
}

TEST(OnboardingViewModel, PollingReadsAtOnceThenEverySecondWithOneTaskAtATime) {
    OnboardingParts parts;
    const auto model = parts.makeModel();
    QSignalSpy changes(model.get(), &OnboardingViewModel::permissionsChanged);
    // Building the model has already read the probe, so the counts below are taken relative to
    // this value.
    const int before = parts.accessibility.reads;
    model->startPolling();
    EXPECT_EQ(parts.accessibility.reads, before + 1);
    // The clock stops just short of a second and then completes it, which pins the interval from
    // both sides: no read at 0.999, one at 1.
    parts.clock.advance(0.999);
    EXPECT_EQ(parts.accessibility.reads, before + 1);
    parts.clock.advance(0.001);
    EXPECT_EQ(parts.accessibility.reads, before + 2);

    // Granted meanwhile: seen within one interval.
    parts.accessibility.trusted = true;
    parts.clock.advance(1);
    EXPECT_TRUE(model->accessibilityGranted());
    // The earlier reads found nothing new and sent no signal; only the change to granted did.
    EXPECT_EQ(changes.count(), 1);

    // A second start replaces the first: one read now, then one per second.
    model->startPolling();
    model->startPolling();
    EXPECT_EQ(parts.clock.pendingCount(), 1);
    // Three seconds must give three reads. If the first start's task had survived the second,
    // there would be six.
    const int restarted = parts.accessibility.reads;
    parts.clock.advance(3);
    EXPECT_EQ(parts.accessibility.reads, restarted + 3);

    model->stopPolling();
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(parts.clock.pendingCount(), 0);
    const int stopped = parts.accessibility.reads;
    parts.clock.advance(5);
    EXPECT_EQ(parts.accessibility.reads, stopped);
}

TEST(OnboardingViewModel, PollingEndsWithTheModel) {
    OnboardingParts parts;
    auto model = parts.makeModel();
    model->startPolling();
    // The scheduled task must go with the model; left behind, it would run on a destroyed object
    // at the next advance.
    model.reset();
    EXPECT_EQ(parts.clock.pendingCount(), 0);
    const int reads = parts.accessibility.reads;
    parts.clock.advance(3);
    EXPECT_EQ(parts.accessibility.reads, reads);
}

TEST(OnboardingViewModel, ToggleRemovesThenAppendsAtTheEndAndThePublishedSetFollows) {
    OnboardingParts parts;
    const auto model = parts.makeModel();
    QSignalSpy published(model.get(), &OnboardingViewModel::protectedBundleIDsChanged);
    const QList<QString> original = ids(parts.settings.snapshot().protectedApps);
    ASSERT_TRUE(original.contains(kSlack.bundleID));
    // The entry must not be last to begin with; otherwise putting it back in its old place would
    // look the same as appending it.
    ASSERT_NE(original.last(), kSlack.bundleID);

    model->toggleProtected(kSlack);
    QList<QString> without = original;
    without.removeOne(kSlack.bundleID);
    EXPECT_EQ(ids(parts.settings.snapshot().protectedApps), without);
    EXPECT_FALSE(model->protectedBundleIDs().contains(kSlack.bundleID));
    EXPECT_FALSE(model->isProtected(kSlack));

    model->toggleProtected(kSlack);
    EXPECT_EQ(ids(parts.settings.snapshot().protectedApps), without + QList<QString>{kSlack.bundleID});
    EXPECT_TRUE(model->protectedBundleIDs().contains(kSlack.bundleID));
    // Two toggles give two signals, one for each change of the set.
    EXPECT_EQ(published.count(), 2);
}

TEST(OnboardingViewModel, ToggleAddsExactlyOneEntryAndRemovesEveryNameOfTheApplication) {
    struct Case {
        const char* name;
        QList<AppRef> stored;
        QList<QString> after;
    };
    const AppRef desktopSlack{QStringLiteral("slack"), QStringLiteral("Slack")};
    const AppRef other{QStringLiteral("org.example.Other"), QStringLiteral("Other")};
    // Removal takes out every entry that stands for the application, whichever id it was stored
    // under; adding stores just the bundle id, at the end. With both names present, a single
    // toggle leaves only the other application, so the tile does not stay selected after a click.
    const Case cases[] = {
        {"absent", {other}, {other.bundleID, kSlack.bundleID}},
        {"empty", {}, {kSlack.bundleID}},
        // The Linux desktop id of the same application counts as the application: the tile was shown selected.
        {"by its desktop id", {desktopSlack, other}, {other.bundleID}},
        {"under both names", {kSlack, other, desktopSlack}, {other.bundleID}},
    };
    for (const Case& c : cases) {
        OnboardingParts parts;
        // The list is written before the model is made, so the model starts from this row's
        // entries.
        parts.settings.update([&](VimoSettings& s) { s.protectedApps = c.stored; });
        const auto model = parts.makeModel();
        model->toggleProtected(kSlack);
        EXPECT_EQ(ids(parts.settings.snapshot().protectedApps), c.after) << c.name;
        EXPECT_EQ(model->isProtected(kSlack), c.after.contains(kSlack.bundleID)) << c.name;
    }
}

TEST(OnboardingViewModel, StepNumbersStayWithinTheFiveSteps) {
    OnboardingParts parts;
    const auto model = parts.makeModel();
    QSignalSpy steps(model.get(), &OnboardingViewModel::stepIndexChanged);
    // Each pair is the number asked for and the one held, kept within 0 to 4. The rows share one
    // model, so each starts from the step before: 9 becomes 4, -3 becomes 0, and 5 becomes 4 while
    // 4 is already held.
    const std::pair<int, int> cases[] = {{2, 2}, {9, 4}, {-3, 0}, {4, 4}, {5, 4}, {1, 1}};
    for (const auto& [asked, held] : cases) {
        model->setStepIndex(asked);
        EXPECT_EQ(model->stepIndex(), held) << asked;
    }
    // 2, 4, 0, 4, 1: setting the step it already has publishes nothing.
    EXPECT_EQ(steps.count(), 5);
}

TEST(OnboardingViewModel, CompleteHintNamesTheShortcutAndOnlyATrayThatIsThere) {
    // Key code 8 is shown as C and 40 as K in the hints. The modifiers are combined as flags, so
    // their order in the text comes from the formatting and not from the order written here.
    const BelorShortcut shiftCommandC{8, Mods::shift() | Mods::command()};
    const BelorShortcut controlOptionK{40, Mods::control() | Mods::option()};
    struct Case {
        std::optional<BelorShortcut> shortcut;
        bool tray;
        QString hint;
    };
    // The rows cover a shortcut and no shortcut, each with and without a tray. The second
    // combination checks that the text follows the shortcut passed in and is not a fixed default.
    const Case cases[] = {
        {shiftCommandC, true, QStringLiteral("Press ⇧⌘C anywhere, or click Vimo in your menu bar.")},
        {controlOptionK, true, QStringLiteral("Press ⌃⌥K anywhere, or click Vimo in your menu bar.")},
        {std::nullopt, true, QStringLiteral("Click Vimo in your menu bar.")},
        // Without a tray the menu bar is nowhere to be clicked: the hint says what does open the panel.
        {shiftCommandC, false, QStringLiteral("Press ⇧⌘C anywhere. Starting Vimo again also opens the panel.")},
        {std::nullopt, false, QStringLiteral("Start Vimo again to open the panel.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnboardingViewModel::completeHint(c.shortcut, c.tray), c.hint);
}

} // namespace
} // namespace vimo
