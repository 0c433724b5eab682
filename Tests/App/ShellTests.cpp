// The composition root and the delegate in this process, on the test's own X server.
#include "AppDelegate.h"
#include "BelorUpdater/Backend/StandardUpdaterService.h"
#include "BelorUpdater/StubUpdaterService.h"
#include "CompositionRoot.h"
#include "Engine/Paste/ClipboardPreparationCache.h"
#include "Engine/Paste/PasteInterceptor.h"
#include "Platform/X11/XConnection.h"
#include "Platform/X11/XInputOwnGrab.h"
#include "Protocols/AccessibilityChecking.h"
#include "Store/FileUserDefaults.h"
#include "Store/SettingsStore.h"
#include "Support/DamagedDatabase.h"
#include "Support/EventLoop.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Views/Panel/Logic/PanelViewModel.h"
#include "Views/Panel/Widgets/PanelController.h"
#include "Views/Panel/Widgets/PanelView.h"
#include "Views/Shared/WindowRouter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace vimo;

namespace {

class SwitchableAccessibility final : public AccessibilityChecking {
public:
    explicit SwitchableAccessibility(std::shared_ptr<std::atomic<bool>> trusted) : trusted_(std::move(trusted)) {}
    bool isTrusted() const override { return trusted_->load(); }
    void requestAccess() override {}

private:
    std::shared_ptr<std::atomic<bool>> trusted_;
};

// A stub that counts start() and exposes its stream, standing in for the framework-backed service.
class CountingUpdater final : public UpdaterService {
public:
    explicit CountingUpdater(int* starts) : starts_(starts) {}
    UpdaterState state() const override { return stub.state(); }
    bool automaticallyChecks() const override { return stub.automaticallyChecks(); }
    void setAutomaticallyChecks(bool v) override { stub.setAutomaticallyChecks(v); }
    bool includePrereleases() const override { return false; }
    void setIncludePrereleases(bool) override {}
    std::optional<QDateTime> lastCheckedAt() const override { return stub.lastCheckedAt(); }
    void start() override { ++*starts_; }
    void checkForUpdates() override { stub.checkForUpdates(); }
    void checkForUpdatesInBackground() override { stub.checkForUpdatesInBackground(); }
    std::shared_ptr<UpdaterEventStream> events() const override { return stub.events(); }
    StubUpdaterService stub;

private:
    int* starts_;
};

void drain() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A root on the manual clock whose Accessibility answer the test switches.
CompositionRoot::Options switchableRoot(test::ManualClock& clock, std::shared_ptr<std::atomic<bool>> trusted) {
    CompositionRoot::Options options;
    options.clock = &clock;
    options.makeAccessibility = [trusted] { return std::make_unique<SwitchableAccessibility>(trusted); };
    return options;
}

QList<QMessageBox*> shownAlerts(const QString& title) {
    QList<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->windowTitle() == title)
            boxes.append(box);
    return boxes;
}

} // namespace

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
    for (const Case& c : cases)
        EXPECT_EQ(AppDelegate::launchAlert(c.error, c.recovered), c.expected) << c.name;
}

TEST(CompositionRootTest, UnsignedBuildUsesTheStubAndNeverStartsIt) {
    for (const QString& team : {QString(), QString("")}) {
        bool factoryCalled = false;
        CompositionRoot::Options options;
        options.signing = CodeSigningInfo{team};
        options.makeTeamUpdater = [&]() -> std::unique_ptr<UpdaterService> {
            factoryCalled = true;
            return nullptr;
        };
        CompositionRoot root(options);
        EXPECT_FALSE(root.isTeamSigned());
        EXPECT_FALSE(factoryCalled);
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
        made = u.get();
        return u;
    };
    CompositionRoot root(options);
    EXPECT_TRUE(root.isTeamSigned());
    ASSERT_EQ(&root.updater(), made);
    EXPECT_EQ(starts, 1);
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
    static const QRegularExpression event(QStringLiteral(
        "^(updateFound|download|readyToInstall|willInstallOnQuit|failed|userSkipped|check|userDeferred)"));
    return logs.lines(kAppLog).filter(event);
}

} // namespace

TEST(CompositionRootTest, TeamSignedBuildGetsTheStandardServiceStartedOnceWithOneLogLinePerEvent) {
    FileUserDefaults defaults;
    defaults.setData(kChoiceKey, "true");
    {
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
        EXPECT_EQ(defaults.data(kChoiceKey), QByteArray("false"));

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
    ASSERT_TRUE(QDir().mkpath(path));
    {
        test::LogCapture logs({kUpdaterLog});
        CompositionRoot::Options options;
        options.signing = CodeSigningInfo{QStringLiteral("TEAM123")};
        CompositionRoot root(options);
        EXPECT_FALSE(root.updater().automaticallyChecks());
        EXPECT_FALSE(root.updater().automaticallyChecks());
        EXPECT_EQ(logs.lines(kUpdaterLog).filter(kChoiceKey).size(), 1);
    }
    QDir(path).removeRecursively();
}

TEST(CompositionRootTest, UnsignedBuildLogsNoUpdateLine) {
    test::LogCapture logs({kAppLog, kUpdaterLog});
    CompositionRoot root;
    auto* stub = dynamic_cast<StubUpdaterService*>(&root.updater());
    ASSERT_NE(stub, nullptr);
    stub->simulate(UpdaterEvent::checkStarted());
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
    delegate.togglePanel();
    EXPECT_TRUE(delegate.root()->isEventTapInstalled());
    delegate.applicationWillTerminate();
    EXPECT_TRUE(delegate.hasTerminated());
    EXPECT_FALSE(delegate.root()->isEventTapInstalled());
}

TEST(CompositionRootTest, HistoryLivesInTheDataFolderUnderTheIdentifier) {
    CompositionRoot root;
    EXPECT_EQ(root.dataDirectory(), qEnvironmentVariable("XDG_DATA_HOME") + "/app.vimo.Vimo");
    EXPECT_TRUE(QFile::exists(root.dataDirectory() + "/vimo.sqlite"));
    EXPECT_EQ(vimoUpdaterConfiguration().appcastURL.scheme(), "https");
    EXPECT_TRUE(vimoUpdaterConfiguration().appcastURL.path().endsWith("/vimo.xml"));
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
    entry.changeCount = 424242; // not the clipboard's count, so nothing is prepared again afterwards
    root.preparationCache().store(entry);

    // Nothing capture-related changes, and still the coordinator hears of it (and drops what it prepared).
    root.settings().update([](VimoSettings& s) { s.showInDock = !s.showInDock; });
    drain();
    EXPECT_FALSE(root.preparationCache().entry(424242).has_value());

    // Writing the same record again is no change at all.
    root.preparationCache().store(entry);
    root.settings().update([](VimoSettings&) {});
    drain();
    EXPECT_TRUE(root.preparationCache().entry(424242).has_value());
}

namespace {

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
    RecordingPresenter* presenter = made.get();
    AppDelegate delegate(AppDelegate::Options{options, {}}, std::move(made));
    delegate.applicationDidFinishLaunching();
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
    drain();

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
    ASSERT_TRUE(test::damageRootPage(root.dataDirectory() + "/vimo.sqlite", "item"));

    NewClip clip;
    clip.contentHash = QStringLiteral("met-the-damage");
    clip.title = QStringLiteral("met the damage");
    clip.searchText = clip.title;
    clip.representations = {ClipRepresentation{QStringLiteral("public.utf8-plain-text"), clip.title.toUtf8(), 0}};
    EXPECT_EQ(root.history().upsert(clip, Date::systemNow(), 0).kind, UpsertOutcome::Kind::inserted);
    drain();
    EXPECT_EQ(resets.count(), 1);
    const QList<QMessageBox*> shown = shownAlerts("History Was Reset");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first()->informativeText(), AppDelegate::launchAlert(std::nullopt, true)->message);
    EXPECT_EQ(root.history().items(SearchQuery{}, 10).value(0).title, clip.title);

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

// Another client on the test's X server: holds keys as the user would, and grabs the keyboard as a password
// prompt does.
class OtherClient {
public:
    OtherClient() { x_.connect(); }
    void holdSuperShiftC(bool down) {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x_);
        const xcb_keysym_t keys[] = {XKB_KEY_Super_L, XKB_KEY_Shift_L, XKB_KEY_c};
        for (int i = 0; i < 3; ++i) {
            const x11::Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keys[down ? i : 2 - i]));
            xcb_test_fake_input(x_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes ? codes.get()[0] : 0,
                                XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        }
        xcb_key_symbols_free(symbols);
        const x11::Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
    }
    bool grabKeyboard() {
        const x11::Reply<xcb_grab_keyboard_reply_t> r(xcb_grab_keyboard_reply(
            x_, xcb_grab_keyboard(x_, 0, x_.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr));
        return r && r->status == XCB_GRAB_STATUS_SUCCESS;
    }

private:
    x11::XConnection x_;
};

} // namespace

// While the hotkey's keys are down, its passive grab is an active keyboard grab of our own: the panel it opens
// reads no secure input from it. Another client's grab, a password prompt's, still shows the banner.
TEST(AppDelegateTest, AHotkeyOpeningShowsNoSecureInputBannerWhileItsKeysAreStillDown) {
    AppDelegate delegate(AppDelegate::Options{{}, {}});
    delegate.applicationDidFinishLaunching();
    PanelController& panel = *delegate.panelController();
    OtherClient user;
    user.holdSuperShiftC(true);
    ASSERT_TRUE(test::spinUntil([&] { return panel.isVisible(); })) << "the hotkey opens the panel";
    EXPECT_FALSE(delegate.panelViewModel()->status().secureInputActive);
    EXPECT_EQ(panel.view()->banner(), std::nullopt);
    user.holdSuperShiftC(false);
    ASSERT_TRUE(test::spinUntil([] { return x11::ownKeyboardGrabActive().load() == 0; }))
        << "the release ends the hotkey's own grab";
    delegate.togglePanel();
    ASSERT_FALSE(panel.isVisible());

    OtherClient prompt;
    ASSERT_TRUE(prompt.grabKeyboard());
    delegate.togglePanel();
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(delegate.panelViewModel()->status().secureInputActive);
    ASSERT_TRUE(panel.view()->banner());
    EXPECT_EQ(panel.view()->banner()->kind, PanelBanner::Kind::secureInput);
    delegate.applicationWillTerminate();
}

// The launch arguments once the first run is done: "--open-settings" goes to the router and wins over
// "--open-panel", which opens the panel as the hotkey does; before the first run is done neither counts.
TEST(AppDelegateTest, LaunchArgumentsOpenTheSettingsOrThePanelOnceTheFirstRunIsDone) {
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
        defaults.setData(QString::fromLatin1(SettingsStore::kSettingsKey), settings.toJson());
        test::LogCapture log({QStringLiteral("app.vimo.Vimo.app")});
        {
            AppDelegate delegate(AppDelegate::Options{{}, c.arguments});
            delegate.applicationDidFinishLaunching();
            EXPECT_EQ(delegate.panelController()->isVisible(), c.panel);
            EXPECT_EQ(delegate.panelViewModel()->isPanelOpen(), c.panel);
            delegate.applicationWillTerminate();
        }
        const QStringList lines = log.lines(QStringLiteral("app.vimo.Vimo.app"));
        for (const char* other : {"No settings window in this build", "No first-run window"})
            EXPECT_EQ(lines.filter(QString::fromLatin1(other)).size(), c.logged && QByteArray(c.logged) == other)
                << other;
    }
    defaults.remove(QString::fromLatin1(SettingsStore::kSettingsKey));
}
