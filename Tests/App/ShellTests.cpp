// The composition root and the delegate in this process, on the test's own X server.
#include "AppDelegate.h"
#include "BelorDesign/Views/BelorShortcutRecorder.h"
#include "BelorUpdater/Backend/StandardUpdaterService.h"
#include "BelorUpdater/StubUpdaterService.h"
#include "CompositionRoot.h"
#include "Engine/Capture/CaptureCoordinator.h"
#include "Engine/Paste/ClipboardPreparationCache.h"
#include "Engine/Paste/PasteInterceptor.h"
#include "Engine/Paste/PasteService.h"
#include "Fakes/FakeStatusTray.h"
#include "Fakes/SwitchableAccessibility.h"
#include "Platform/X11/XConnection.h"
#include "Platform/X11/XInputOwnGrab.h"
#include "Protocols/AccessibilityChecking.h"
#include "Protocols/HistoryStoring.h"
#include "Store/FileUserDefaults.h"
#include "Store/SettingsStore.h"
#include "Support/DamagedDatabase.h"
#include "Support/EventLoop.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Views/MenuBar/Logic/PanelHotkey.h"
#include "Views/MenuBar/Widgets/StatusItemController.h"
#include "Views/Panel/Logic/PanelViewModel.h"
#include "Views/Panel/Widgets/PanelController.h"
#include "Views/Panel/Widgets/PanelView.h"
#include "Views/Settings/Widgets/SettingsWindow.h"
#include "Views/Shared/WindowRouter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace vimo;

namespace {

// A stub that counts start() and exposes its stream, standing in for the framework-backed service.
class CountingUpdater final : public UpdaterService {
public:
    // The counter belongs to the test and is held by raw pointer, so it must outlive the updater.
    // It stays readable whatever becomes of the updater, which the composition root owns once the
    // factory has handed it over.
    explicit CountingUpdater(int* starts) : starts_(starts) {}
    UpdaterState state() const override { return stub.state(); }
    bool automaticallyChecks() const override { return stub.automaticallyChecks(); }
    void setAutomaticallyChecks(bool v) override { stub.setAutomaticallyChecks(v); }
    // Prereleases are fixed to off: the setter below discards its value, so a round trip through
    // this pair reads false whatever was written. The automatic-check pair above does keep its
    // value, in the stub.
    bool includePrereleases() const override { return false; }
    void setIncludePrereleases(bool) override {}
    std::optional<QDateTime> lastCheckedAt() const override { return stub.lastCheckedAt(); }
    // Only counts and does not forward to the stub, so the number shows exactly how many times the
    // root started the service. A plain flag could not tell one start from two.
    void start() override { ++*starts_; }
    void checkForUpdates() override { stub.checkForUpdates(); }
    void checkForUpdatesInBackground() override { stub.checkForUpdatesInBackground(); }
    // This hands out the stub's own stream, so an event simulated on the public stub member
    // reaches whoever reads the updater's events. A separate stream here would leave such a reader
    // with nothing to take.
    std::shared_ptr<UpdaterEventStream> events() const override { return stub.events(); }
    StubUpdaterService stub;

private:
    int* starts_;
};

// One pass may run work that posts more work, so several passes are made for such chains to
// settle. The count is fixed, so the helper returns even when events keep arriving. It does not
// wait for time to pass: timers on a manual clock need an advance instead.
void drain() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A root on the manual clock whose Accessibility answer the test switches.
CompositionRoot::Options switchableRoot(test::ManualClock& clock, std::shared_ptr<std::atomic<bool>> trusted) {
    // The root gets the clock by address, so a test must declare the clock before the root or
    // delegate, which makes it outlive them. The flag is shared instead: the factory holds its own
    // reference, and a later store by the test changes the answer of an accessibility object that
    // was already made.
    CompositionRoot::Options options;
    options.clock = &clock;
    options.makeAccessibility = [trusted] { return std::make_unique<test::SwitchableAccessibility>(trusted); };
    return options;
}

// Only visible boxes count. A dismissed box can still exist as a hidden widget for a while, and
// counting it would make an alert look as if it were still up. The title must match exactly, so
// unrelated message boxes are left out.
QList<QMessageBox*> shownAlerts(const QString& title) {
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->windowTitle() == title)
            boxes.append(box);
    return boxes;
}

} // namespace

// The choice is tested through a static function of two inputs, so no window or database is
// needed. An error decides first: with an error and a recovery both set, as in the third row, the
// answer is the unavailable alert and the reset is not mentioned.
TEST(LaunchAlertTest, OneAlertAtMostWithTheProgramsTexts) {
    using Alert = AppDelegate::LaunchAlert;
    const QString unavailable =
        QStringLiteral("Vimo couldn\u2019t open its history, so clips from this session won\u2019t be kept.");
    struct Case {
        const char* name;
        std::optional<QString> error;
        bool recovered;
        std::optional<Alert> expected;
    } cases[] = {
        {"normal launch", std::nullopt, false, std::nullopt},
        {"fallback store", unavailable, false, Alert{"History Unavailable", unavailable}},
        {"fallback wins over reset", unavailable, true, Alert{"History Unavailable", unavailable}},
        {"reset", std::nullopt, true,
         Alert{"History Was Reset", QStringLiteral("Vimo\u2019s history file was damaged and has been replaced. The "
                                                   "damaged file was kept next to the new one.")}},
    };
    // The row's name is added to a failure message, since all rows share this one check.
    for (const Case& c : cases)
        EXPECT_EQ(AppDelegate::launchAlert(c.error, c.recovered), c.expected) << c.name;
}

TEST(CompositionRootTest, UnsignedBuildUsesTheStubAndNeverStartsIt) {
    for (const QString& team : {QString(), QString("")}) {
        bool factoryCalled = false;
        CompositionRoot::Options options;
        options.signing = CodeSigningInfo{team};
        // The factory exists only to record that it was asked. Its null result is harmless because
        // an unsigned root must not call it, and a call would show up in the flag checked below.
        options.makeTeamUpdater = [&]() -> std::unique_ptr<UpdaterService> {
            factoryCalled = true;
            return nullptr;
        };
        CompositionRoot root(options);
        EXPECT_FALSE(root.isTeamSigned());
        EXPECT_FALSE(factoryCalled);
        // The pointer form of the cast gives null for another type, so a wrong service fails this
        // check instead of throwing.
        EXPECT_NE(dynamic_cast<StubUpdaterService*>(&root.updater()), nullptr);
        EXPECT_FALSE(root.startupError().has_value());
        EXPECT_FALSE(root.recoveredFromCorruption());
    }
}

TEST(CompositionRootTest, TeamSignedBuildStartsItsUpdaterOnceAndReadsItsEvents) {
    int starts = 0;
    CountingUpdater* made = nullptr;
    CompositionRoot::Options options;
    options.signing = CodeSigningInfo{QStringLiteral("TEAM123")};
    options.makeTeamUpdater = [&]() -> std::unique_ptr<UpdaterService> {
        auto u = std::make_unique<CountingUpdater>(&starts);
        // The raw pointer is taken before ownership moves out of the factory. It stays usable
        // because the root keeps the updater, and the root is alive until the end of the test.
        made = u.get();
        return u;
    };
    CompositionRoot root(options);
    EXPECT_TRUE(root.isTeamSigned());
    // This must stop the test on failure, because the lines below go through the pointer, which is
    // still null if the factory was not called.
    ASSERT_EQ(&root.updater(), made);
    EXPECT_EQ(starts, 1);
    // Both events go into the stub's stream, which is the stream the root was given. An empty
    // buffer after the drain means a reader took the two of them; without a reader they would
    // still be waiting there, as the unsigned test further down shows with its one event.
    made->stub.simulate(UpdaterEvent::checkStarted());
    made->stub.simulate(UpdaterEvent::checkFinishedNoUpdate());
    drain();
    EXPECT_EQ(made->events()->bufferedCount(), 0); // the root's logging task took them
}

namespace {

const QString kAppLog = QStringLiteral("app.vimo.Vimo.app");
const QString kUpdaterLog = QStringLiteral("BelorUpdater");
const QString kChoiceKey = QStringLiteral("BelorUpdater.automaticallyChecks");

// The app log's lines that describe an update event.
QStringList updateEventLines(const test::LogCapture& logs) {
    // The pattern is tied to the start of the line but not to its end, so each word stands for
    // everything that begins with it. For example, "failed(unknown(...))" matches through
    // "failed", while "Panel requested by a second start" matches nothing and is dropped.
    static const QRegularExpression event(QStringLiteral(
        "^(updateFound|download|readyToInstall|willInstallOnQuit|failed|userSkipped|check|userDeferred)"));
    return logs.lines(kAppLog).filter(event);
}

} // namespace

TEST(CompositionRootTest, TeamSignedBuildGetsTheStandardServiceStartedOnceWithOneLogLinePerEvent) {
    FileUserDefaults defaults;
    // The stored choice must be in place before the root is built, so that the service finds it
    // there. The inner block then ends the root and the log capture before the key is removed,
    // which keeps the choice from leaking into other tests that use the same user defaults.
    defaults.setData(kChoiceKey, "true");
    {
        // The capture has to begin before the root is built, because the updater is started during
        // construction and its one line would otherwise be missed.
        test::LogCapture logs({kAppLog, kUpdaterLog});
        CompositionRoot::Options options;
        options.signing = CodeSigningInfo{QStringLiteral("TEAM123")};
        CompositionRoot root(options);
        auto* service = dynamic_cast<StandardUpdaterService*>(&root.updater());
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(service->configuration(), vimoUpdaterConfiguration());
        // The Linux framework says once that it was started, and that it has nothing to update from.
        EXPECT_EQ(logs.lines(kUpdaterLog), QStringList{"Updater started without an update source: updates come from "
                                                       "the package manager"});

        // The choice lives in the program's user defaults as JSON.
        EXPECT_TRUE(root.updater().automaticallyChecks());
        root.updater().setAutomaticallyChecks(false);
        // No drain comes between the setter and this read, so the new choice must be written
        // before the setter returns.
        EXPECT_EQ(defaults.data(kChoiceKey), QByteArray("false"));

        // Three checks are asked for, the middle one in the background, and exactly two failure
        // lines are expected. The whole list is compared, so a third line would fail the test just
        // as a missing one would.
        root.updater().checkForUpdates();
        root.updater().checkForUpdatesInBackground();
        root.updater().checkForUpdates();
        drain();
        const QString noFramework = QStringLiteral("failed(unknown(No update framework on this system))");
        EXPECT_EQ(updateEventLines(logs), QStringList({noFramework, noFramework}));
        EXPECT_EQ(root.updater().state(),
                  UpdaterState::failed(UpdaterError::unknown("No update framework on this system")));
    }
    defaults.remove(kChoiceKey);
}

TEST(CompositionRootTest, TeamSignedUpdaterReadsAChoiceItCannotReadAsOff) {
    // Something that is not a file where the choice should be: reading it fails in the user defaults.
    const QString path = FileUserDefaults::defaultFolder() + QLatin1Char('/') + kChoiceKey;
    // This makes a directory with the key's name in the defaults folder. The test has to stop if
    // that fails, since the key would then merely be absent and the failing read would not be
    // exercised.
    ASSERT_TRUE(QDir().mkpath(path));
    {
        test::LogCapture logs({kUpdaterLog});
        CompositionRoot::Options options;
        options.signing = CodeSigningInfo{QStringLiteral("TEAM123")};
        CompositionRoot root(options);
        EXPECT_FALSE(root.updater().automaticallyChecks());
        // The second read is deliberate: together with the count below it shows that a failing
        // read is reported once and not again on each call, while the answer stays off both times.
        EXPECT_FALSE(root.updater().automaticallyChecks());
        EXPECT_EQ(logs.lines(kUpdaterLog).filter(kChoiceKey).size(), 1);
    }
    // The directory must go before another test uses the same key, or its reads would fail as
    // well.
    QDir(path).removeRecursively();
}

TEST(CompositionRootTest, UnsignedBuildLogsNoUpdateLine) {
    test::LogCapture logs({kAppLog, kUpdaterLog});
    CompositionRoot root;
    auto* stub = dynamic_cast<StubUpdaterService*>(&root.updater());
    ASSERT_NE(stub, nullptr);
    stub->simulate(UpdaterEvent::checkStarted());
    // The stub's own check adds nothing to the stream: the buffer at the end holds one event, the
    // check start simulated on the line before.
    root.updater().checkForUpdates();
    drain();
    EXPECT_TRUE(logs.lines(kUpdaterLog).isEmpty());
    EXPECT_TRUE(updateEventLines(logs).isEmpty());
    EXPECT_EQ(root.updater().events()->bufferedCount(), 1); // nobody reads the stub's stream
}

TEST(CompositionRootTest, TapComesWithinOnePermissionCheckOfTheGrantAndStays) {
    test::ManualClock clock;
    auto trusted = std::make_shared<std::atomic<bool>>(false);
    const CompositionRoot::Options options = switchableRoot(clock, trusted);
    CompositionRoot root(options);
    EXPECT_FALSE(root.isEventTapInstalled());

    // The first timed check passes while the answer is still no. The grant comes right after it,
    // so the wait for the next check is a full interval: half a unit short of it there is still no
    // tap, and the remaining half brings it.
    clock.advance(CompositionRoot::kPermissionInterval);
    EXPECT_FALSE(root.isEventTapInstalled());

    trusted->store(true);
    clock.advance(CompositionRoot::kPermissionInterval - 0.5);
    EXPECT_FALSE(root.isEventTapInstalled());
    clock.advance(0.5);
    EXPECT_TRUE(root.isEventTapInstalled());

    // Revoking later does not take the tap away.
    trusted->store(false);
    clock.advance(CompositionRoot::kPermissionInterval);
    EXPECT_TRUE(root.isEventTapInstalled());

    // The quit sequence stops and drops it, and no check after that brings it back.
    root.shutDown();
    EXPECT_FALSE(root.isEventTapInstalled());
    EXPECT_FALSE(root.interceptor().hasTap());
    // The answer is switched back to yes first, so that only the shutdown can be what keeps the
    // tap away. Both ways of asking are then tried, the timed check and the direct refresh.
    trusted->store(true);
    clock.advance(CompositionRoot::kPermissionInterval);
    root.refreshPermissions();
    EXPECT_FALSE(root.isEventTapInstalled());
    root.shutDown(); // a second quit changes nothing
}

TEST(CompositionRootTest, RefreshBeforeThePanelInstallsATapThatBecamePossible) {
    test::ManualClock clock;
    auto trusted = std::make_shared<std::atomic<bool>>(false);
    const CompositionRoot::Options options = switchableRoot(clock, trusted);
    AppDelegate delegate(AppDelegate::Options{options, {}});
    delegate.applicationDidFinishLaunching();
    ASSERT_NE(delegate.root(), nullptr);
    EXPECT_FALSE(delegate.root()->isEventTapInstalled());
    trusted->store(true);
    // The clock is not advanced between the grant and this call, so the timed check cannot have
    // installed the tap. It has to come from the refresh that opening the panel makes.
    delegate.togglePanel();
    EXPECT_TRUE(delegate.root()->isEventTapInstalled());
    delegate.applicationWillTerminate();
    EXPECT_TRUE(delegate.hasTerminated());
    // The root can still be reached after the quit sequence: termination shuts it down but does
    // not destroy it, so its state can be read here.
    EXPECT_FALSE(delegate.root()->isEventTapInstalled());
}

// What a second start asks for: the settings window wins over the panel, and anything that arrives while the
// launch is still going on waits for its end.
TEST(AppDelegateTest, ASecondStartsRequestIsActedOnOnceTheLaunchIsDone) {
    test::ManualClock clock;
    auto trusted = std::make_shared<std::atomic<bool>>(false);
    const CompositionRoot::Options options = switchableRoot(clock, trusted);
    test::LogCapture logs({kAppLog});
    AppDelegate delegate(AppDelegate::Options{options, {}});
    const QString panel = QStringLiteral("Panel requested by a second start");
    // Two requests arrive before the launch and only one is kept. The settings request is replaced
    // and not merged; had both flags been joined, settings would have won over the panel, and the
    // line checked after the launch would be the settings one.
    delegate.handleSecondStart({"--open-settings"});
    delegate.handleSecondStart({"--open-panel"}); // the latest wins
    EXPECT_TRUE(logs.lines(kAppLog).filter("second start").isEmpty());
    delegate.applicationDidFinishLaunching();
    const QStringList launch = logs.lines(kAppLog);
    ASSERT_EQ(launch.filter("second start"), QStringList{panel});
    // The order matters as well as the presence: the kept request must be acted on after the line
    // that says the program is running.
    EXPECT_GT(launch.indexOf(panel), launch.indexOf(QRegularExpression("^Vimo is running")));

    struct Case {
        QStringList arguments;
        QString logged;
    };
    // Without arguments a second start asks for the panel. A section name alone does not ask for
    // settings, so the last row also ends at the panel, and settings without a section go to
    // General.
    const Case cases[] = {
        {{}, panel},
        {{"--open-settings", "--open-panel"}, "Settings requested by a second start (General)"},
        {{"--open-settings", "--settings-section", "About"}, "Settings requested by a second start (About)"},
        {{"--settings-section", "About"}, panel},
    };
    for (const Case& c : cases) {
        // The log keeps growing over the rows, so its length is noted first and only the lines
        // added by this row are compared. Otherwise the earlier rows' lines would be counted
        // again.
        const qsizetype before = logs.lines(kAppLog).size();
        delegate.handleSecondStart(c.arguments);
        EXPECT_EQ(logs.lines(kAppLog).mid(before).filter("second start"), QStringList{c.logged})
            << c.arguments.join(' ').toStdString();
    }
    // Showing the panel reads the permissions afresh, as a click on the status item does.
    EXPECT_FALSE(delegate.root()->isEventTapInstalled());
    trusted->store(true);
    delegate.handleSecondStart({"--open-panel"});
    EXPECT_TRUE(delegate.root()->isEventTapInstalled());

    delegate.applicationWillTerminate();
    // Once the delegate has terminated, a request must leave no trace. The total number of lines
    // is compared, so a line with any other wording would be noticed too.
    const qsizetype before = logs.lines(kAppLog).size();
    delegate.handleSecondStart({"--open-panel"});
    EXPECT_EQ(logs.lines(kAppLog).size(), before);
}

TEST(CompositionRootTest, HistoryLivesInTheDataFolderUnderTheIdentifier) {
    CompositionRoot root;
    // The expected path is built from the environment variable, so the test needs that variable to
    // be set for the whole program.
    EXPECT_EQ(root.dataDirectory(), qEnvironmentVariable("XDG_DATA_HOME") + "/app.vimo.Vimo");
    EXPECT_TRUE(QFile::exists(root.dataDirectory() + "/vimo.sqlite"));
    EXPECT_EQ(vimoUpdaterConfiguration().appcastURL.scheme(), "https");
    EXPECT_TRUE(vimoUpdaterConfiguration().appcastURL.path().endsWith("/vimo.xml"));
    // The two sizes check each other. Base64 writes 3 bytes as 4 characters, so 32 bytes take 11
    // groups, or 44 characters with one of padding. The decoder skips characters it does not know,
    // so a damaged key of the right length would come out shorter than 32 bytes.
    EXPECT_EQ(vimoUpdaterConfiguration().publicEdDSAKey.size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(vimoUpdaterConfiguration().publicEdDSAKey.toLatin1()).size(), 32);
    EXPECT_EQ(vimoUpdaterConfiguration().userAgent, "Vimo (BelorUpdater 1.0)");
    EXPECT_EQ(vimoUpdaterConfiguration().checkInterval, 3600);
}

TEST(CompositionRootTest, EverySettingsChangeAfterLaunchReachesCapture) {
    test::ManualClock clock;
    CompositionRoot::Options options;
    options.clock = &clock;
    CompositionRoot root(options);
    ASSERT_NE(root.capture(), nullptr);
    ClipboardPreparationCache::Entry entry;
    // The cache serves as a probe here: an entry under a made-up count is planted, and whether it
    // is still there afterwards tells whether the coordinator was notified.
    entry.changeCount = 424242; // not the clipboard's count, so nothing is prepared again afterwards
    root.preparationCache().store(entry);

    // Nothing capture-related changes, and still the coordinator hears of it (and drops what it prepared).
    root.settings().update([](VimoSettings& s) { s.showInDock = !s.showInDock; });
    drain();
    EXPECT_FALSE(root.preparationCache().entry(424242).has_value());

    // Writing the same record again is no change at all.
    root.preparationCache().store(entry);
    // The entry is planted again because the first half dropped it. An update whose function
    // leaves the record alone must not notify, so this time the entry has to survive the drain.
    root.settings().update([](VimoSettings&) {});
    drain();
    EXPECT_TRUE(root.preparationCache().entry(424242).has_value());
}

namespace {

// It puts nothing on screen and ignores the position. The notices are kept in order and the
// dismissals are counted, so a test can check both what was shown and how often it was taken down.
struct RecordingPresenter final : HUDPresenting {
    QList<PanelNotice> presented;
    int dismissals = 0;
    void present(const PanelNotice& notice, QPoint) override { presented.append(notice); }
    void dismiss() override { ++dismissals; }
};

} // namespace

TEST(AppDelegateTest, CtrlVRedactionsShowOnTheHUDForItsTime) {
    test::ManualClock clock;
    CompositionRoot::Options options;
    options.clock = &clock;
    auto made = std::make_unique<RecordingPresenter>();
    // The delegate takes ownership of the presenter in its constructor, so this pointer is valid
    // only as long as the delegate is.
    RecordingPresenter* presenter = made.get();
    AppDelegate delegate(AppDelegate::Options{options, {}}, std::move(made));
    delegate.applicationDidFinishLaunching();
    // The signal is emitted by hand in place of a real paste. The notice is expected without a
    // drain, so it must reach the presenter inside the emit. Its removal depends on the clock
    // alone, which is why the advance below needs no drain either.
    emit delegate.root()->redacted(2);
    EXPECT_EQ(presenter->presented, QList<PanelNotice>({PanelNotice::redacted(2)}));
    clock.advance(HUDController::kDuration);
    EXPECT_EQ(presenter->dismissals, 1);
}

TEST(AppDelegateTest, AskingForAccessibilityOnADisplayThatCannotPasteSaysSoOnce) {
    test::ManualClock clock;
    auto trusted = std::make_shared<std::atomic<bool>>(false);
    const CompositionRoot::Options options = switchableRoot(clock, trusted);
    AppDelegate delegate(AppDelegate::Options{options, {}});
    delegate.requestAccessibility(); // before the launch: nothing to route through yet
    delegate.applicationDidFinishLaunching();
    // Unlike the helper at the top, this collects visible boxes of every title, so an alert of an
    // unexpected kind would also break the counts below.
    auto notes = [] {
        QList<QMessageBox*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                out.append(box);
        return out;
    };
    EXPECT_TRUE(notes().isEmpty());

    delegate.requestAccessibility();
    delegate.requestAccessibility();
    ASSERT_EQ(notes().size(), 1);
    EXPECT_EQ(notes().first()->text(), WindowRouter::accessibilityMessage({}).text);
    notes().first()->close();
    // The closed note has to be out of the way before the second half, where any visible box
    // counts as a failure.
    drain();

    // With access granted there is nothing to explain, so the same request shows no note, and
    // neither does opening the privacy settings.
    trusted->store(true);
    delegate.requestAccessibility();
    delegate.openPasteboardPrivacySettings();
    EXPECT_TRUE(notes().isEmpty());
}

// Damage met while running: the store replaces the history by itself, the copy that met it is kept, and the shell
// shows the launch's "History Was Reset" alert, one at a time however many resets arrive while it is up.
TEST(CompositionRootTest, AHistoryDamagedWhileRunningIsReplacedAndReportedOnce) {
    test::ManualClock clock;
    CompositionRoot::Options options;
    options.clock = &clock;
    AppDelegate delegate(AppDelegate::Options{options, {}});
    delegate.applicationDidFinishLaunching();
    CompositionRoot& root = *delegate.root();
    QSignalSpy resets(&root, &CompositionRoot::historyWasReset);
    // The file is damaged while the root has it open, so the damage is met by the next use of the
    // history and not at launch. The launch has already finished, which means the alert checked
    // below cannot have come from there.
    ASSERT_TRUE(test::damageRootPage(root.dataDirectory() + "/vimo.sqlite", "item"));

    NewClip clip;
    clip.contentHash = QStringLiteral("met-the-damage");
    clip.title = QStringLiteral("met the damage");
    clip.searchText = clip.title;
    clip.representations = {ClipRepresentation{QStringLiteral("public.utf8-plain-text"), clip.title.toUtf8(), 0}};
    // The caller sees an ordinary insert: the store replaces the damaged file and still keeps the
    // clip inside this one call. The title read back further down proves that the clip is in the
    // new history.
    EXPECT_EQ(root.history().upsert(clip, Date::systemNow(), 0).kind, UpsertOutcome::Kind::inserted);
    drain();
    EXPECT_EQ(resets.count(), 1);
    const QList<QMessageBox*> shown = shownAlerts("History Was Reset");
    ASSERT_EQ(shown.size(), 1);
    // The text is taken from the launch alert's own function, so both places must tell the user
    // the same thing. The optional holds a value here because the recovery flag is passed as true.
    EXPECT_EQ(shown.first()->informativeText(), AppDelegate::launchAlert(std::nullopt, true)->message);
    // Reading position 0 this way gives a default clip when the list is empty, so a lost clip
    // fails the comparison instead of reading past the end.
    EXPECT_EQ(root.history().items(SearchQuery{}, 10).value(0).title, clip.title);

    // The signal is emitted by hand this time, with the first alert still up. The reset counts as
    // told, and no second box may be stacked on it.
    emit root.historyWasReset();
    drain();
    EXPECT_EQ(shownAlerts("History Was Reset").size(), 1);

    // Once dismissed, a later reset is told again.
    shown.first()->buttons().first()->click();
    drain();
    EXPECT_TRUE(shownAlerts("History Was Reset").isEmpty());
    emit root.historyWasReset();
    drain();
    ASSERT_EQ(shownAlerts("History Was Reset").size(), 1);
    shownAlerts("History Was Reset").first()->buttons().first()->click();
    delegate.applicationWillTerminate();
}

namespace {

// A delegate on the manual clock whose status item lives in a fake tray.
struct TrayedDelegate {
    // The clock comes first because members are destroyed in reverse order: the delegate, which
    // was given its address, must be gone before the clock is.
    test::ManualClock clock;
    // The tray is made here but owned by the delegate once the factory has wrapped it. This
    // pointer is then only a view for the tests, and the factory may hand the tray out just once,
    // since a second owner would delete it again.
    test::FakeStatusTray* tray = new test::FakeStatusTray;
    std::unique_ptr<AppDelegate> delegate;

    explicit TrayedDelegate(bool trayAvailable = true) {
        tray->available = trayAvailable;
        CompositionRoot::Options root;
        root.clock = &clock;
        delegate = std::make_unique<AppDelegate>(
            AppDelegate::Options{root, {}, [t = tray] { return std::unique_ptr<StatusTrayBackend>(t); }});
        delegate->applicationDidFinishLaunching();
    }
    CaptureCoordinator& capture() { return *delegate->root()->capture(); }
    // The title is read by opening the menu as a context click does, so each call sees the menu as
    // it is built at that moment. The pause entry is the second one, at index 1; a shorter menu
    // gives an empty title and not a crash.
    QString pauseTitle() {
        tray->click(StatusTrayBackend::Activation::context);
        return tray->openedMenu.value(1).title;
    }
};

} // namespace

namespace {

// Another client on the test's X server: holds keys as the user would, and grabs the keyboard as a password
// prompt does.
class OtherClient {
public:
    // A connection of its own makes the X server treat this object as a different client from the
    // program, which is what a foreign keyboard grab needs.
    OtherClient() { x_.connect(); }
    void holdSuperShiftC(bool down) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x_);
        const xcb_keysym_t keys[] = {XKB_KEY_Super_L, XKB_KEY_Shift_L, XKB_KEY_c};
        // The keys go down in the listed order and come up in reverse, so the modifiers are
        // already held when C is pressed. For a release, 2 - i gives C, then Shift, then Super.
        for (int i = 0; i < 3; ++i) {
            const x11::Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keys[down ? i : 2 - i]));
            xcb_test_fake_input(x_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes ? codes.get()[0] : 0,
                                XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_key_symbols_free(symbols);
        // The reply is not used for its content. The server handles one client's requests in
        // order, so waiting for this answer means the fake key events before it have been
        // processed when the method returns.
        const x11::Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
    }
    bool grabKeyboard() {
        // A grab can be refused while another client holds the keyboard, so the status in the
        // reply is checked and not just its arrival. Nothing here releases the grab; it is meant
        // to last beyond the call.
        const x11::Reply<xcb_grab_keyboard_reply_t> r(xcb_grab_keyboard_reply(
            x_, xcb_grab_keyboard(x_, 0, x_.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr));
        return r && r->status == XCB_GRAB_STATUS_SUCCESS;
    }

private:
    x11::XConnection x_;
};

} // namespace

TEST(AppDelegateTest, StatusMenuPausesAndResumesCaptureAndTheIconFollowsAtOnce) {
    TrayedDelegate d;
    ASSERT_TRUE(d.tray->shown);
    EXPECT_EQ(d.tray->toolTip, "Vimo");
    EXPECT_EQ(d.pauseTitle(), "Pause Capture");

    d.tray->choose(StatusMenuAction::togglePause);
    // Capture itself is asked as well as the icon and the menu, so a menu that only changed its
    // own title would not pass.
    EXPECT_EQ(d.capture().status(), CaptureStatus::pausedUser);
    EXPECT_EQ(d.tray->toolTip, "Vimo, capture paused"); // not a turn later: the menu refreshes the icon itself
    EXPECT_EQ(d.pauseTitle(), "Resume Capture");

    d.tray->choose(StatusMenuAction::togglePause);
    EXPECT_EQ(d.capture().status(), CaptureStatus::running);
    EXPECT_EQ(d.tray->toolTip, "Vimo");
    EXPECT_EQ(d.pauseTitle(), "Pause Capture");
}

TEST(AppDelegateTest, TheIconFollowsCaptureAndThePasteStackOnTheNextTurn) {
    TrayedDelegate d;
    // The pause is set on the coordinator and not through the menu, so the menu's immediate
    // refresh is not involved and the tooltip has to wait for the posted one.
    d.capture().setPausedByUser(true);
    EXPECT_EQ(d.tray->toolTip, "Vimo"); // posted, not run inside the change
    drain();
    EXPECT_EQ(d.tray->toolTip, "Vimo, capture paused");
    d.capture().setPausedByUser(false);
    drain();
    EXPECT_EQ(d.tray->toolTip, "Vimo");

    HistoryStoring& history = d.delegate->root()->history();
    for (const char* text : {"first of the stack", "second of the stack"}) {
        NewClip clip;
        clip.contentHash = QString::fromLatin1(text);
        clip.title = QString::fromLatin1(text);
        clip.searchText = clip.title;
        clip.representations = {ClipRepresentation{"public.utf8-plain-text", QByteArray(text), 0}};
        history.upsert(clip, Date(1000), 0);
    }
    // The history is shared with the other tests of this program: take only the two clips of this one.
    QList<ClipItem> items;
    for (const ClipItem& item : history.items(SearchQuery{}, 50))
        if (item.title.endsWith(QLatin1String("of the stack")))
            items.append(item);
    ASSERT_EQ(items.size(), 2);
    PasteService& paste = d.delegate->root()->pasteService();
    std::optional<PasteOutcome> outcome;
    // The callback writes to a local variable, and the result is checked without a drain, so the
    // outcome must be reported before the call returns.
    paste.pasteMultiple(items, MultiPasteMode::stack, [&](PasteOutcome o) { outcome = o; });
    ASSERT_EQ(outcome, PasteOutcome::stackArmed(2));
    ASSERT_TRUE(paste.stackProgress().has_value());
    drain();
    // The position is read from the service and not assumed, while the total of 2 is fixed by the
    // two clips chosen above. The check is therefore that the tooltip repeats the service's own
    // progress.
    const QString expected = QStringLiteral("Vimo, pasting %1 of 2").arg(paste.stackProgress()->position);
    EXPECT_EQ(d.tray->toolTip, expected);
    // Ending the stack early must bring back the plain tooltip even though not all of it was
    // pasted.
    paste.endStack();
    drain();
    EXPECT_EQ(d.tray->toolTip, "Vimo");
}

TEST(AppDelegateTest, TheTwoSecondRefreshPutsTheIconIntoATrayThatAppearedLater) {
    TrayedDelegate d(false);
    EXPECT_FALSE(d.tray->shown);
    EXPECT_EQ(d.delegate->statusItem()->screenRect(), std::nullopt);
    d.tray->available = true;
    // With an interval of 2 seconds, the first step reaches 1.9 and must find nothing yet; the 0.1
    // after it completes the interval and the icon appears. A refresh that merely polled faster
    // would fail the first check.
    d.clock.advance(AppDelegate::kIconRefreshInterval - 0.1);
    EXPECT_FALSE(d.tray->shown);
    d.clock.advance(0.1);
    EXPECT_TRUE(d.tray->shown);
    EXPECT_EQ(d.tray->toolTip, "Vimo");
    // And it goes on every 2 s until the quit sequence.
    d.capture().setPausedByUser(true); // a change the refresh alone would find
    // There is no drain since the pause, so the posted update has not run and only the timed
    // refresh can have changed the tooltip.
    d.clock.advance(AppDelegate::kIconRefreshInterval);
    EXPECT_EQ(d.tray->toolTip, "Vimo, capture paused");
    d.delegate->applicationWillTerminate();
    d.capture().setPausedByUser(false);
    d.clock.advance(AppDelegate::kIconRefreshInterval);
    // The tooltip stays at its old text although capture was resumed, which shows that the timed
    // refresh ended with the quit sequence.
    EXPECT_EQ(d.tray->toolTip, "Vimo, capture paused");
}

TEST(AppDelegateTest, QuitFromTheStatusMenuEndsTheEventLoop) {
    TrayedDelegate d;
    bool quitting = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, d.delegate.get(), [&] { quitting = true; });
    // The choice is posted so that it runs inside the loop started below. A quit asked for before
    // the loop runs would have no effect on it.
    QTimer::singleShot(0, d.delegate.get(), [&] { d.tray->choose(StatusMenuAction::quit); });
    // A fault would leave the loop running; the guard ends it with another code.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(20000);
    // Zero is the code of a normal quit. If the guard fires instead, the loop ends with 7 and this
    // check fails without hanging the whole test program.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(quitting);
}

namespace {

// The settings windows on screen now.
QList<SettingsWindow*> shownSettingsWindows() {
    // A closed settings window is hidden but may live on as a widget, so visibility decides here
    // and not mere existence.
    QList<SettingsWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SettingsWindow*>(w); s && s->isVisible())
            out.append(s);
    return out;
}

// A first run already completed, so that the launch looks at its arguments.
void completeFirstRun() {
    // This writes a whole settings record, so every other setting goes back to its default. Call
    // it before the delegate is built. The record stays in the user defaults afterwards, so a test
    // that needs an unfinished first run must remove or overwrite it.
    FileUserDefaults defaults;
    VimoSettings settings;
    settings.hasCompletedOnboarding = true;
    defaults.setData(QString::fromLatin1(SettingsStore::kSettingsKey), settings.toJson());
}

} // namespace

TEST(AppDelegateTest, LaunchArgumentsOpenTheSettingsWindowAtTheNamedSection) {
    // The order of the arguments is free. A missing section name falls back to General, and so
    // does "privacy" in lower case, because names are matched exactly. "--open-settings=1" is not
    // the flag at all, so no window opens.
    struct Case {
        QStringList arguments;
        std::optional<SettingsSection> opened;
    } cases[] = {
        {{"vimo", "--open-settings"}, SettingsSection::general},
        {{"vimo", "--open-settings", "--settings-section", "Privacy"}, SettingsSection::privacy},
        {{"vimo", "--settings-section", "About", "--open-settings"}, SettingsSection::about},
        {{"vimo", "--open-settings", "--settings-section"}, SettingsSection::general},
        {{"vimo", "--open-settings", "--settings-section", "privacy"}, SettingsSection::general},
        {{"vimo", "--open-panel", "--open-settings"}, SettingsSection::general},
        {{"vimo", "--open-settings=1"}, std::nullopt},
        {{"vimo"}, std::nullopt},
    };
    completeFirstRun();
    for (const Case& c : cases) {
        test::ManualClock clock;
        CompositionRoot::Options options;
        options.clock = &clock;
        AppDelegate delegate(AppDelegate::Options{options, c.arguments});
        delegate.applicationDidFinishLaunching();
        const QList<SettingsWindow*> shown = shownSettingsWindows();
        // Each round has its own delegate, so a count of one also shows that no window from the
        // round before is still on screen. The test must stop on failure because the first entry
        // is read next.
        ASSERT_EQ(shown.size(), c.opened ? 1 : 0) << c.arguments.join(' ').toStdString();
        if (c.opened) {
            EXPECT_EQ(shown.first()->selection(), *c.opened) << c.arguments.join(' ').toStdString();
            EXPECT_EQ(shown.first()->windowTitle(), QStringLiteral("Vimo Settings"));
        }
    }
    drain();
    EXPECT_TRUE(shownSettingsWindows().isEmpty()) << "each window goes with its delegate";
}

TEST(AppDelegateTest, AnOpenSettingsWindowIsReusedOnlyWhenNoSectionIsAskedAndAClosedOneIsRebuilt) {
    completeFirstRun();
    test::ManualClock clock;
    CompositionRoot::Options options;
    options.clock = &clock;
    AppDelegate delegate(AppDelegate::Options{options, {"vimo", "--open-settings", "--settings-section", "Paste"}});
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(shownSettingsWindows().size(), 1);
    // This pointer turns null when the window is destroyed, which lets the test tell a deleted
    // window from one that is only hidden.
    QPointer<SettingsWindow> first = shownSettingsWindows().first();
    // Updates is neither the section the launch asked for nor the default. If the window were
    // rebuilt or moved, it would show General or Paste, so finding Updates later proves that it
    // was left alone.
    first->select(SettingsSection::updates); // where the user left it

    delegate.openSettings(std::nullopt);
    drain();
    ASSERT_EQ(shownSettingsWindows(), QList<SettingsWindow*>{first.data()});
    EXPECT_EQ(first->selection(), SettingsSection::updates);

    // Naming a section replaces the window instead of switching the open one, so a different
    // object is expected and the first must be destroyed.
    delegate.openSettings(SettingsSection::about);
    drain();
    ASSERT_EQ(shownSettingsWindows().size(), 1);
    QPointer<SettingsWindow> second = shownSettingsWindows().first();
    EXPECT_NE(second.data(), first.data());
    EXPECT_EQ(second->selection(), SettingsSection::about);
    EXPECT_TRUE(first.isNull()) << "the replaced window is gone";

    // Closing only hides the window and leaves the program running; the next opening builds a new one at General.
    second->close();
    drain();
    // The closed window still exists, so the next opening has something it could wrongly bring
    // back. Building a new one at General instead of About shows that it does not.
    EXPECT_FALSE(second.isNull());
    EXPECT_TRUE(shownSettingsWindows().isEmpty());
    delegate.openSettings(std::nullopt);
    drain();
    ASSERT_EQ(shownSettingsWindows().size(), 1);
    EXPECT_NE(shownSettingsWindows().first(), second.data());
    EXPECT_EQ(shownSettingsWindows().first()->selection(), SettingsSection::general);
    // Its General pane reads the registry's real hotkey.
    auto* recorder = shownSettingsWindows().first()->findChild<BelorShortcutRecorder*>("settings.general.shortcut");
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->shortcut(), PanelHotkey::defaultShortcut);
}

TEST(AppDelegateTest, WithoutACompletedFirstRunTheSettingsArgumentIsNotLookedAt) {
    // An earlier test may have left a completed first run behind, so the stored record is removed
    // before the delegate is built.
    FileUserDefaults().remove(QString::fromLatin1(SettingsStore::kSettingsKey));
    test::ManualClock clock;
    CompositionRoot::Options options;
    options.clock = &clock;
    AppDelegate delegate(AppDelegate::Options{options, {"vimo", "--open-settings"}});
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(shownSettingsWindows().isEmpty());
}

// While the hotkey's keys are down, its passive grab is an active keyboard grab of our own: the panel it opens
// reads no secure input from it. Another client's grab, a password prompt's, still shows the banner.
TEST(AppDelegateTest, AHotkeyOpeningShowsNoSecureInputBannerWhileItsKeysAreStillDown) {
    // Without it the first-run window would open too, and its mapping could take the focus from the panel.
    completeFirstRun();
    // The options are left at their defaults, without a manual clock, because the hotkey arrives
    // as real events from the X server. That is also why the test waits with a spin and not with
    // an advance.
    AppDelegate delegate(AppDelegate::Options{{}, {}});
    delegate.applicationDidFinishLaunching();
    PanelController& panel = *delegate.panelController();
    OtherClient user;
    user.holdSuperShiftC(true);
    ASSERT_TRUE(test::spinUntil([&] { return panel.isVisible(); })) << "the hotkey opens the panel";
    // At this moment the keys are still down and the program's own grab is active. Both the view
    // model and the banner are checked, so neither the status nor the display may take that grab
    // for secure input.
    EXPECT_FALSE(delegate.panelViewModel()->status().secureInputActive);
    EXPECT_EQ(panel.view()->banner(), std::nullopt);
    user.holdSuperShiftC(false);
    // The release travels through the X server, so the count is waited for. Going on too early
    // could leave the hotkey's grab in place, and the other client's grab below would then be
    // refused.
    ASSERT_TRUE(test::spinUntil([] { return x11::ownKeyboardGrabActive().load() == 0; }))
        << "the release ends the hotkey's own grab";
    // The panel is closed first, because the next toggle must be an opening: that is when the
    // secure input status is read again.
    delegate.togglePanel();
    ASSERT_FALSE(panel.isVisible());

    OtherClient prompt;
    ASSERT_TRUE(prompt.grabKeyboard());
    delegate.togglePanel();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(delegate.panelViewModel()->status().secureInputActive);
    // The banner is optional, so its presence has to be certain before its kind is read.
    ASSERT_TRUE(panel.view()->banner());
    EXPECT_EQ(panel.view()->banner()->kind, PanelBanner::Kind::secureInput);
    delegate.applicationWillTerminate();
}

// The launch arguments once the first run is done: "--open-settings" goes to the router and wins over
// "--open-panel", which opens the panel as the hotkey does; before the first run is done neither counts.
TEST(AppDelegateTest, LaunchArgumentsOpenTheSettingsOrThePanelOnceTheFirstRunIsDone) {
    // The flag for the first run is part of each row because it decides before the arguments do:
    // in the fourth row both flags are given and the panel still stays closed.
    struct Case {
        const char* name;
        bool onboarded;
        QStringList arguments;
        bool panel;
        const char* logged;
    } cases[] = {
        {"panel", true, {"vimo", "--open-panel"}, true, nullptr},
        {"settings wins", true, {"vimo", "--open-panel", "--open-settings"}, false, "No settings window in this build"},
        {"settings at a section",
         true,
         {"vimo", "--open-settings", "--settings-section", "Privacy"},
         false,
         "No settings window in this build"},
        {"first run first", false, {"vimo", "--open-panel", "--open-settings"}, false, "No first-run window"},
        {"nothing asked", true, {"vimo"}, false, nullptr},
    };
    FileUserDefaults defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VimoSettings settings = VimoSettings::defaults();
        settings.hasCompletedOnboarding = c.onboarded;
        // The record must be stored before the delegate is built, since the launch reads from it
        // whether the first run is done.
        defaults.setData(QString::fromLatin1(SettingsStore::kSettingsKey), settings.toJson());
        test::LogCapture log({QStringLiteral("app.vimo.Vimo.app")});
        {
            // The inner block ends the delegate before the log is examined, so lines written while
            // it shuts down are included.
            AppDelegate delegate(AppDelegate::Options{{}, c.arguments});
            delegate.applicationDidFinishLaunching();
            EXPECT_EQ(delegate.panelController()->isVisible(), c.panel);
            EXPECT_EQ(delegate.panelViewModel()->isPanelOpen(), c.panel);
            delegate.applicationWillTerminate();
        }
        // Both windows exist in this build: a request for one that is not shown is never told as missing.
        const QStringList lines = log.lines(QStringLiteral("app.vimo.Vimo.app"));
        for (const char* missing : {"No settings window in this build", "No first-run window"})
            EXPECT_TRUE(lines.filter(QString::fromLatin1(missing)).isEmpty()) << missing;
    }
    // Removing the record leaves no first-run state from these rows to the tests that follow.
    defaults.remove(QString::fromLatin1(SettingsStore::kSettingsKey));
}
