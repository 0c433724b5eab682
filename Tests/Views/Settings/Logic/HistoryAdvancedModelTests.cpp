// The History and Advanced pane models over a real store whose user defaults count writes: their bindings and
// texts, when they read the history and the probes, Clear History and its failure, the Advanced ticks' process
// listings and their answers, and what the Advanced button and reset do.
#include "Fakes/FakeUserDefaults.h"
#include "Fakes/SettingsPaneFakes.h"
#include "Support/EventLoop.h"
#include "Support/HeldExecutor.h"
#include "Views/Settings/Logic/AdvancedSettingsModel.h"
#include "Views/Settings/Logic/HistorySettingsModel.h"

#include "../../Panel/QStringPrinter.h"

#include <QSignalSpy>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace vimo;

namespace {

// Write counts look at this key alone, so writes under other keys do not disturb them.
const QString kKey = QString::fromLatin1(SettingsStore::kSettingsKey);
constexpr qint64 kMB = 1'048'576;

// Both suites are aliases of this fixture, so each test gets its own store, history, probes and
// router. The models are not members because they read their sources when made: a test first sets
// the fakes and then creates the model.
struct PaneModelFixture : ::testing::Test {
    std::shared_ptr<test::FakeUserDefaults> defaults = std::make_shared<test::FakeUserDefaults>();
    SettingsStore store{defaults};
    test::SettingsHistory history;
    test::CountingProbes probes;
    test::LoggingRouter router;
    qsizetype writes() const { return defaults->writes().count(kKey); }
};

QStringList titles(const QList<SettingsChoice<qint64>>& choices) {
    QStringList out;
    for (const auto& c : choices)
        out << c.title;
    return out;
}

} // namespace

using HistorySettingsModelTest = PaneModelFixture;

TEST_F(HistorySettingsModelTest, KeepUpToListsTheStoredCountAmongTheFixedOnes) {
    // The locale is passed in, so the expected separators do not depend on the machine that runs
    // the test.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The stored count is first brought into the range 1 to 10,000, so 0 shows as 1 and 20,000 as
    // 10,000. A count that is not among the seven fixed ones gets a row of its own in numeric
    // order, as 300 does between 200 and 500; 200 adds no second row.
    struct Case {
        qint64 maxItems;
        qint64 shown;
        QStringList rows;
    } cases[] = {
        {200, 200, {"50 clips", "100 clips", "200 clips", "500 clips", "1,000 clips", "5,000 clips", "10,000 clips"}},
        {0,
         1,
         {"1 clips", "50 clips", "100 clips", "200 clips", "500 clips", "1,000 clips", "5,000 clips", "10,000 clips"}},
        {20'000,
         10'000,
         {"50 clips", "100 clips", "200 clips", "500 clips", "1,000 clips", "5,000 clips", "10,000 clips"}},
        {300,
         300,
         {"50 clips", "100 clips", "200 clips", "300 clips", "500 clips", "1,000 clips", "5,000 clips",
          "10,000 clips"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HistorySettingsModel::keepUpTo(c.maxItems), c.shown) << c.maxItems;
        EXPECT_EQ(titles(HistorySettingsModel::keepChoices(c.shown, english)), c.rows) << c.maxItems;
    }
    // The thousands separator follows the locale, and German uses a dot.
    EXPECT_EQ(HistorySettingsModel::keepChoices(10'000, QLocale(QLocale::German)).last().title,
              QStringLiteral("10.000 clips"));
}

TEST_F(HistorySettingsModelTest, BindingsShowTheStoredValuesAndWriteOnlyWhatIsSet) {
    HistorySettingsModel model(store, history);
    store.update([](VimoSettings& s) {
        s.maxItems = 300;
        s.maxAgeDays = 10;
    });
    // Taken after the test's own update, so that only writes made through the bindings are
    // counted.
    const qsizetype before = writes();
    const auto keep = model.keepBinding();
    const auto retention = model.retentionBinding();
    const auto limit = model.storageLimitBinding();
    EXPECT_EQ(keep.get(), 300);
    EXPECT_EQ(retention.get(), RetentionOption::week) << "10 days is nearest a week";
    // The update above left the storage limit alone, so this is its default.
    EXPECT_EQ(limit.get(), 250.0);
    EXPECT_EQ(writes(), before) << "reading writes nothing";

    keep.set(500);
    retention.set(RetentionOption::never);
    // The fraction is cut off, not rounded: 1337.9 is stored as 1337. The next value, 1337.2,
    // gives 1337 too and changes nothing, so four set() calls make three writes.
    limit.set(1337.9);
    limit.set(1337.2); // the same whole megabytes
    const VimoSettings now = store.snapshot();
    EXPECT_EQ(now.maxItems, 500);
    // Keeping clips forever is stored as no age at all, not as a large number.
    EXPECT_EQ(now.maxAgeDays, std::nullopt);
    EXPECT_EQ(now.storageLimitMB, 1337);
    EXPECT_EQ(writes() - before, 3);

    // A stored age of 0 days also reads as never. The binding made earlier sees it, because get()
    // looks at the store each time and keeps no copy.
    store.update([](VimoSettings& s) { s.maxAgeDays = 0; });
    EXPECT_EQ(retention.get(), RetentionOption::never);
}

TEST_F(HistorySettingsModelTest, TheUsageReadout) {
    // Anything above zero but under one megabyte shows as "<1 MB", so a little use never looks
    // like none. From there megabytes are rounded: 1.5 gives 2, and one byte less than 1024 MB
    // still shows as "1024 MB". 1025 MB is shown in gigabytes, 1025 / 1024 = 1.0 with one decimal.
    struct Case {
        qint64 bytes;
        QString size;
    } sizes[] = {
        {0, "0 MB"},
        {500 * 1024, "<1 MB"},
        {1, "<1 MB"},
        {3 * kMB / 2, "2 MB"},
        {1000 * kMB, "1000 MB"},
        {1024 * kMB - 1, "1024 MB"},
        {1025 * kMB, "1.0 GB"},
        {2048 * kMB, "2.0 GB"},
    };
    for (const Case& c : sizes)
        EXPECT_EQ(HistorySettingsModel::megabytes(c.bytes), c.size) << c.bytes;

    // The four numbers are the clips, the images, the pinned clips and the bytes. The limit of 250
    // MB in the title is the store's default.
    history.set({3, 1, 2, 12 * kMB});
    HistorySettingsModel model(store, history);
    EXPECT_EQ(model.usageTitle(), QStringLiteral("12 MB of 250 MB"));
    EXPECT_EQ(model.usageSummary(), QStringLiteral("3 clips \u00b7 1 images \u00b7 2 pinned"));
    EXPECT_DOUBLE_EQ(model.usageFraction(), 12.0 / 250);

    history.set({1, 0, 0, 500 * 1024});
    // New numbers in the fake do not reach the model by themselves; it has to be told to read.
    model.readStats();
    EXPECT_EQ(model.usageTitle(), QStringLiteral("<1 MB of 250 MB"));
    history.set({1, 0, 0, 300 * kMB});
    model.readStats();
    // 300 of 250 MB would be 1.2, and the fraction is held at 1.
    EXPECT_EQ(model.usageFraction(), 1.0) << "over the limit is a full meter";

    // A read that fails shows zeros.
    history.statsFail = true;
    model.readStats();
    // The earlier numbers are not kept after a failed read, so old figures cannot pass for current
    // ones.
    EXPECT_EQ(model.stats(), HistoryStats());
    EXPECT_EQ(model.usageTitle(), QStringLiteral("0 MB of 250 MB"));
    EXPECT_EQ(model.usageSummary(), QStringLiteral("0 clips \u00b7 0 images \u00b7 0 pinned"));
    EXPECT_EQ(model.usageFraction(), 0.0);
}

TEST_F(HistorySettingsModelTest, StatisticsAreReadAtCreationAndAfterEveryHistoryChange) {
    history.set({4, 0, 1, 10});
    HistorySettingsModel model(store, history);
    // Exactly one read at creation, which gives the next count its baseline.
    EXPECT_EQ(history.statsReads, 1);
    EXPECT_EQ(model.stats().itemCount, 4);
    QSignalSpy announced(&model, &SettingsPaneModel::changed);
    history.set({5, 0, 1, 20});
    // The signal is handled before emit returns, so the new numbers can be checked without running
    // the event loop.
    emit history.didChange();
    EXPECT_EQ(history.statsReads, 2);
    EXPECT_EQ(model.stats().itemCount, 5);
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(writes(), 0);
}

TEST_F(HistorySettingsModelTest, ClearHistoryAsksAboutTheUnpinnedClipsAndRunsOffTheGuiThread) {
    // The question names the clips that would go: all clips less the pinned ones, 12 - 2 = 10.
    // When more are pinned than counted, as with 1 and 3, the difference would be -2 and 0 is
    // used.
    struct Case {
        HistoryStats stats;
        qint64 asked;
    } cases[] = {{{12, 0, 2, 0}, 10}, {{5, 0, 5, 0}, 0}, {{0, 0, 0, 0}, 0}, {{1, 0, 3, 0}, 0}};
    for (const Case& c : cases) {
        history.set(c.stats);
        HistorySettingsModel model(store, history);
        EXPECT_EQ(model.clearConfirmation(), SettingsConfirmation::clearHistory(c.asked)) << c.stats.itemCount;
    }

    history.set({12, 3, 2, 40 * kMB});
    HistorySettingsModel model(store, history);
    // The promise holds the clear in its worker thread, so the test can look at the model while a
    // clear is surely unfinished.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id clearingThread;
    // The lambda works on local variables by reference, so the clear has to finish before they
    // leave scope; waiting for clearFinished further down sees to that.
    history.holdClear = [&] {
        clearingThread = std::this_thread::get_id();
        released.wait();
    };
    QSignalSpy finished(&model, &HistorySettingsModel::clearFinished);
    model.clearHistory();
    // The flag is set before clearHistory() returns, and that is what lets the second press be
    // ignored; the count of clears below stays at 1.
    EXPECT_TRUE(model.isClearing());
    model.clearHistory(); // a second press while the first runs
    // The worker must be let go before the wait, since clearFinished cannot come while it is
    // blocked.
    release.set_value();
    ASSERT_TRUE(test::spinUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(clearingThread != std::this_thread::get_id()) << "the clear ran on another thread";
    EXPECT_FALSE(model.isClearing());
    EXPECT_EQ(history.clears, 1);
    // Of the 12 clips the 2 pinned ones stay, so the clear leaves pinned clips alone.
    EXPECT_EQ(model.stats(), (HistoryStats{2, 0, 2, 2048})) << "read again after the clear";
    EXPECT_FALSE(model.clearError());
}

// A failing clear is told in the pane, with the store's reason; the next one that works takes the line away.
TEST_F(HistorySettingsModelTest, AFailingClearIsSaidAndTheStatisticsAreReadAgain) {
    history.set({7, 0, 0, 7 * kMB});
    HistorySettingsModel model(store, history);
    QSignalSpy finished(&model, &HistorySettingsModel::clearFinished);
    history.clearFailure = QStringLiteral("database or disk is full");
    const int readsBefore = history.statsReads;
    model.clearHistory();
    ASSERT_TRUE(test::spinUntil([&] { return finished.count() == 1; }));
    // The first part of the sentence is the model's, and the reason after the colon is the
    // history's own text.
    EXPECT_EQ(model.clearError(), QStringLiteral("Couldn\u2019t clear the history: database or disk is full"));
    // Only more reads are asked for, not a fixed number, because the test is about fresh numbers
    // and not about how often they are fetched.
    EXPECT_GT(history.statsReads, readsBefore);
    EXPECT_EQ(model.stats().itemCount, 7) << "nothing went";

    history.clearFailure.clear();
    // The same model clears again after the failure, so an error does not leave it marked as busy.
    model.clearHistory();
    ASSERT_TRUE(test::spinUntil([&] { return finished.count() == 2; }));
    EXPECT_FALSE(model.clearError());
    EXPECT_EQ(model.stats().itemCount, 0);
}

using AdvancedSettingsModelTest = PaneModelFixture;

TEST_F(AdvancedSettingsModelTest, RefreshReadsTheThreeStatesInOrderAndAlwaysAnnounces) {
    // One fake plays all three probes, so a single log shows the order in which they are read.
    AdvancedSettingsModel model(store, probes, probes, probes, router);
    EXPECT_EQ(probes.log(), QStringList({"accessibility", "pasteboard", "kvm"})) << "read when made";
    QSignalSpy announced(&model, &SettingsPaneModel::changed);
    // Drops the reads made at creation, so the log holds only those of refresh().
    probes.clearLog();
    model.refresh();
    EXPECT_EQ(probes.log(), QStringList({"accessibility", "pasteboard", "kvm"}));
    EXPECT_EQ(announced.count(), 1) << "also when nothing differs";
    probes.trusted = false;
    probes.setKVMApps({"Barrier"});
    model.refresh();
    EXPECT_FALSE(model.isAccessibilityTrusted());
    EXPECT_EQ(model.kvmApps(), QStringList{"Barrier"});
    EXPECT_EQ(writes(), 0);
}

TEST_F(AdvancedSettingsModelTest, ATickListsTheSharingToolsOffTheGuiThreadAndShowsTheAnswer) {
    // Keeps each listing until the test runs it by number. It is declared before the model, so it
    // is still there while the model is destroyed.
    test::HeldExecutor scans;
    AdvancedSettingsModel model(store, probes, probes, probes, router, scans.executor());
    QSignalSpy announced(&model, &SettingsPaneModel::changed);
    probes.clearLog();
    probes.trusted = false;
    probes.setKVMApps({"Barrier"});
    // A tick reads the two permissions on the calling thread at once and hands only the process
    // listing to the executor. It announces right away, without waiting for the listing.
    model.tick();
    EXPECT_EQ(probes.log(), QStringList({"accessibility", "pasteboard"})) << "the processes wait for the executor";
    EXPECT_FALSE(model.isAccessibilityTrusted());
    EXPECT_TRUE(model.kvmApps().isEmpty()) << "the last reading stays until the answer";
    EXPECT_EQ(announced.count(), 1);
    // The earlier listing is still unanswered, so this tick reads the permissions again and adds
    // no second task.
    model.tick();
    EXPECT_EQ(scans.pending(), 1) << "a listing on its way is not doubled";
    EXPECT_EQ(announced.count(), 2);

    scans.run(0);
    EXPECT_EQ(model.kvmApps(), QStringList{"Barrier"});
    EXPECT_EQ(model.kvmText(), QStringLiteral("Barrier is running"));
    // Two ticks and one answer make three announcements.
    EXPECT_EQ(announced.count(), 3);
    // The listing was made on another thread, although its result is seen here.
    EXPECT_NE(probes.kvmThreads().last(), std::this_thread::get_id());
    model.tick();
    EXPECT_EQ(scans.pending(), 1) << "answered, the next tick lists again";
    // Runs the listing the last tick started, so no task is left over at the end of the test.
    scans.runAll();
}

TEST_F(AdvancedSettingsModelTest, ALateAnswerNeverOverwritesANewerReading) {
    test::HeldExecutor scans;
    AdvancedSettingsModel model(store, probes, probes, probes, router, scans.executor());
    // A listing that answered before the pane read the tools itself, delivered after that reading.
    probes.setKVMApps({"Barrier"});
    model.tick();
    // The listing runs now and finds "Barrier", but its answer stays queued until posted events
    // are sent. That puts the reading of refresh() between the two.
    scans.run(0, /*deliver=*/false);
    probes.setKVMApps({"Deskflow"});
    model.refresh();
    QSignalSpy announced(&model, &SettingsPaneModel::changed);
    // Delivers the held answer, which is older than the reading shown.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(model.kvmApps(), QStringList{"Deskflow"});
    EXPECT_EQ(announced.count(), 0) << "a dropped answer announces nothing";

    // A listing made stale by a reading does not hold the ticks up; answers coming in the wrong order leave the
    // newest one shown.
    model.tick();
    // This reading makes the first listing stale, so the next tick may start another. Without it
    // the tick would find one on its way, and only one task would be pending.
    model.refresh();
    model.tick();
    ASSERT_EQ(scans.pending(), 2);
    probes.setKVMApps({"Synergy"});
    // Runs the newer of the two listings first.
    scans.run(1);
    EXPECT_EQ(model.kvmApps(), QStringList{"Synergy"});
    probes.setKVMApps({"Input Leap"});
    // This listing finds "Input Leap", the state of this moment, and is dropped all the same: what
    // counts is when a listing was asked for, not when it ran.
    scans.run(0);
    EXPECT_EQ(model.kvmApps(), QStringList{"Synergy"}) << "begun before the shown one";
    // The dropped answer does not block later listings: a new tick starts one, and its result is
    // shown.
    model.tick();
    ASSERT_EQ(scans.pending(), 1);
    scans.run(0);
    EXPECT_EQ(model.kvmApps(), QStringList{"Input Leap"});
}

// Covers two moments at once, a listing that has run with its answer still queued and one that
// waits in the executor, and then destroys the model.
TEST_F(AdvancedSettingsModelTest, AModelGoneBeforeItsListingsAnswerIsLeftAlone) {
    test::HeldExecutor scans;
    auto model = std::make_unique<AdvancedSettingsModel>(store, probes, probes, probes, router, scans.executor());
    model->tick();
    scans.run(0, /*deliver=*/false); // answered, the answer on its way
    // Makes the first listing stale, so that the following tick hands over a second one.
    model->refresh();
    model->tick(); // handed to the executor, not begun
    ASSERT_EQ(scans.pending(), 1);
    model.reset();
    // Read after the model is gone, so a rise in the count could only come from the task run next.
    const int answered = probes.kvmAnswers();
    scans.run(0);
    EXPECT_EQ(probes.kvmAnswers(), answered) << "a listing begun after the model went lists nothing";
}

// No executor is passed, so the listing runs on the model's default one, in another thread. The
// destructor must block until the listing is done, because the listing uses a probe that the model
// does not own.
TEST_F(AdvancedSettingsModelTest, AModelDestroyedWhileItsListingRunsWaitsForIt) {
    auto model = std::make_unique<AdvancedSettingsModel>(store, probes, probes, probes, router);
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The hook reports that the listing has reached the probe and then holds it there. The shared
    // future is copied into the lambda, while the other promise is used by reference and must
    // outlive the hook.
    probes.setHoldKVM([&entered, released] {
        entered.set_value();
        released.wait();
    });
    model->tick();
    // Destroying the model earlier might catch the listing before it began, and such a listing is
    // skipped instead of waited for.
    entered.get_future().wait();
    const int answered = probes.kvmAnswers();
    // The release comes from a second thread because reset() blocks this one; a release placed
    // after reset() would never be reached.
    std::thread releaser([&release] { release.set_value(); });
    model.reset();
    // One more answer at this point proves that reset() came back only after the listing had
    // finished.
    EXPECT_EQ(probes.kvmAnswers(), answered + 1) << "the probe may go once the model is gone";
    releaser.join();
    // The hook refers to a local promise that can be set only once, so it is taken out before the
    // test ends.
    probes.setHoldKVM({});
    // Delivers an answer that may still be queued from the listing of the destroyed model.
    QCoreApplication::sendPostedEvents();
}

TEST_F(AdvancedSettingsModelTest, StatusRowsAndTheSharingToolsLine) {
    using Model = AdvancedSettingsModel;
    // Accessibility is either granted or an error; pasteboard access has a third state between
    // them, asking every time, which is a warning.
    struct Case {
        bool trusted;
        PasteboardAccessState access;
        Model::Status accessibility, pasteboard;
    } cases[] = {
        {true,
         PasteboardAccessState::allowed,
         {"Granted", Model::StatusTone::granted},
         {"Granted", Model::StatusTone::granted}},
        {false,
         PasteboardAccessState::ask,
         {"Not Granted", Model::StatusTone::error},
         {"Asks Every Time", Model::StatusTone::warning}},
        {true,
         PasteboardAccessState::denied,
         {"Granted", Model::StatusTone::granted},
         {"Not Granted", Model::StatusTone::error}},
    };
    for (const Case& c : cases) {
        // Set before the model is made, since it reads the probes at creation.
        probes.trusted = c.trusted;
        probes.pasteboard = c.access;
        Model model(store, probes, probes, probes, router);
        EXPECT_EQ(model.accessibilityStatus(), c.accessibility);
        EXPECT_EQ(model.pasteboardStatus(), c.pasteboard);
    }
    EXPECT_EQ(Model::belorTone(Model::StatusTone::granted), BelorStatusTone::success);
    EXPECT_EQ(Model::belorTone(Model::StatusTone::warning), BelorStatusTone::warning);
    EXPECT_EQ(Model::belorTone(Model::StatusTone::error), BelorStatusTone::danger);
    EXPECT_EQ(Model::symbol(Model::StatusTone::granted), QStringLiteral("checkmark.circle"));
    EXPECT_EQ(Model::symbol(Model::StatusTone::warning), QStringLiteral("exclamationmark.triangle"));
    EXPECT_EQ(Model::symbol(Model::StatusTone::error), QStringLiteral("xmark.circle"));

    // The last two names are joined by "and" without a comma before it, earlier ones by commas,
    // and the verb is "is" for one name and "are" for more.
    struct Line {
        QStringList names;
        QString text;
    } lines[] = {
        {{}, "None detected"},
        {{"Barrier"}, "Barrier is running"},
        {{"Barrier", "Deskflow"}, "Barrier and Deskflow are running"},
        {{"Barrier", "Deskflow", "Input Leap"}, "Barrier, Deskflow and Input Leap are running"},
    };
    for (const Line& l : lines)
        EXPECT_EQ(Model::kvmText(l.names), l.text);
}

TEST_F(AdvancedSettingsModelTest, OpenSystemSettingsGoesWhereTheMissingPermissionIsAndSaysWhenNothingIs) {
    // Missing accessibility goes first, whatever the pasteboard state is. With it granted, a
    // pasteboard that is not fully allowed opens the pasteboard settings, and with nothing missing
    // the request falls back to accessibility. The note appears in just the three cases where
    // accessibility is already granted.
    struct Case {
        bool trusted;
        PasteboardAccessState access;
        const char* asked;
        bool note;
    } cases[] = {
        {true, PasteboardAccessState::ask, "pasteboardSettings", true},
        {true, PasteboardAccessState::denied, "pasteboardSettings", true},
        {true, PasteboardAccessState::allowed, "requestAccessibility", true},
        {false, PasteboardAccessState::allowed, "requestAccessibility", false},
        {false, PasteboardAccessState::ask, "requestAccessibility", false},
    };
    for (const Case& c : cases) {
        probes.trusted = c.trusted;
        probes.pasteboard = c.access;
        router.log.clear();
        // A new model for each case, so that a note from the case before cannot be mistaken for
        // this one's.
        AdvancedSettingsModel model(store, probes, probes, probes, router);
        EXPECT_FALSE(model.systemSettingsNote()) << "nothing said before a press";
        model.openSystemSettings();
        EXPECT_EQ(router.log, QStringList{QString::fromLatin1(c.asked)});
        EXPECT_EQ(model.systemSettingsNote().has_value(), c.note);
        if (c.note)
            EXPECT_TRUE(model.systemSettingsNote()->startsWith(QStringLiteral("X11 has no permission pages")));
    }
}

TEST_F(AdvancedSettingsModelTest, ResetPutsTheDefaultsBackAndKeepsTheOnboardingFlag) {
    AdvancedSettingsModel model(store, probes, probes, probes, router);
    model.set(&VimoSettings::pollingMode, PollingMode::fast);
    model.set(&VimoSettings::echoWindowSeconds, qint64(5));
    model.set(&VimoSettings::hasCompletedOnboarding, true);
    // Taken after the three changes, so only the writes of the reset are counted.
    const qsizetype before = writes();
    QSignalSpy announced(&model, &SettingsPaneModel::changed);
    model.resetToDefaults();
    const VimoSettings now = store.snapshot();
    EXPECT_EQ(now.pollingMode, PollingMode::adaptive);
    EXPECT_EQ(now.echoWindowSeconds, 2);
    // The flag was set to true above and survives, so a reset does not bring the onboarding back.
    EXPECT_TRUE(now.hasCompletedOnboarding);
    // Two settings go back to their defaults in a single write, and the model announces it once.
    EXPECT_EQ(writes() - before, 1);
    EXPECT_EQ(announced.count(), 1);
    model.resetToDefaults();
    EXPECT_EQ(writes() - before, 1) << "a second reset has nothing to change";
}
