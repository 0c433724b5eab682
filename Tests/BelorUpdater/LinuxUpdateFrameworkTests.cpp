/*
 * Pins down a backend that cannot update: it keeps the switches it is given and starts without an
 * error, yet each user check ends in the same abort. The first test calls the framework directly
 * with a delegate that records callbacks as strings. The second puts a StandardUpdaterService on
 * top, plays a fixed row of service calls and looks at the event log and at the state after each
 * call.
 */
#include "BelorUpdater/Backend/LinuxUpdateFramework.h"
#include "BelorUpdater/Backend/StandardUpdaterService.h"
#include "Support/LogCapture.h"
#include "UpdaterFakes.h"

#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

// Notes every callback a framework makes.
class RecordingDelegate final : public UpdateFrameworkDelegate {
public:
    QString feedURLString() const override {
        calls << "feedURLString";
        return testFeedURL().toString();
    }
    void willScheduleUpdateCheck(double) override { calls << "willScheduleUpdateCheck"; }
    void didNotFindUpdate() override { calls << "didNotFindUpdate"; }
    void didFindValidUpdate(const UpdateFrameworkItem&) override { calls << "didFindValidUpdate"; }
    void willDownloadUpdate(const UpdateFrameworkItem&) override { calls << "willDownloadUpdate"; }
    void didDownloadUpdate(const UpdateFrameworkItem&) override { calls << "didDownloadUpdate"; }
    bool willInstallUpdateOnQuit(const UpdateFrameworkItem&) override {
        calls << "willInstallUpdateOnQuit";
        return false;
    }
    void userDidMakeChoice(UpdateFrameworkChoice, const UpdateFrameworkItem&) override { calls << "userDidMakeChoice"; }
    // Domain, code and text go into one string, so a single comparison checks all three.
    void didAbortWithError(const UpdateFrameworkError& e) override {
        calls << QStringLiteral("didAbortWithError(%1, %2, %3)").arg(e.domain).arg(e.code).arg(e.localizedDescription);
    }

    // Mutable because feedURLString() is const and still has to record its call.
    mutable QStringList calls;
};

// The abort carries code 1, which has no error kind of its own, so the service passes it on as
// unknown and keeps the description.
const UpdaterEvent kNoFramework =
    UpdaterEvent::failed(UpdaterError::unknown(QStringLiteral("No update framework on this system")));

} // namespace

TEST(LinuxUpdateFrameworkTest, KeepsItsSwitchesAndOnlyEverReportsThatThereIsNoFramework) {
    RecordingDelegate delegate;
    LinuxUpdateFramework framework(delegate);
    LogCapture logs({"BelorUpdater"});
    framework.setAutomaticallyChecksForUpdates(true);
    framework.setAutomaticallyDownloadsUpdates(true);
    framework.setUpdateCheckInterval(1);
    EXPECT_TRUE(framework.automaticallyChecksForUpdates());
    EXPECT_TRUE(framework.automaticallyDownloadsUpdates());
    EXPECT_EQ(framework.updateCheckInterval(), 1);
    EXPECT_FALSE(framework.isStarted());
    // An empty result means success. The second start succeeds as well but adds no log line, which
    // the count at the end checks.
    EXPECT_FALSE(framework.startUpdater().has_value());
    EXPECT_FALSE(framework.startUpdater().has_value());
    EXPECT_TRUE(framework.isStarted());
    for (int i = 0; i < 3; ++i)
        framework.checkForUpdatesInBackground();
    EXPECT_TRUE(delegate.calls.isEmpty()); // not even the feed address is asked for
    framework.checkForUpdates();
    framework.checkForUpdates();
    const QString abort = QStringLiteral("didAbortWithError(%1, 1, No update framework on this system)")
                              .arg(updateFrameworkErrorDomain());
    EXPECT_EQ(delegate.calls, QStringList({abort, abort}));
    EXPECT_EQ(logs.lines("BelorUpdater").size(), 1); // started once
}

TEST(LinuxUpdateFrameworkTest, TheStandardServiceOverItNeverDownloadsOrOffersAnInstallWhateverIsAsked) {
    auto defaults = std::make_shared<FakeUpdaterDefaults>();
    defaults->values.insert(UpdaterDefaultsKeys::automaticallyChecks(), "true");
    UpdaterConfiguration configuration = testConfiguration();
    // One millisecond, so that a scheduled check would fall due while the steps run.
    configuration.checkInterval = 0.001;
    StandardUpdaterService service(configuration, defaults);
    QObject context;
    EventLog log;
    listen(service, &context, log);
    QList<UpdaterState> states;
    // Queued events are delivered before the state is noted, so states gets one settled entry per
    // step.
    auto step = [&](const std::function<void()>& action) {
        action();
        drainEvents();
        states << service.state();
    };
    step([&] { service.start(); });
    step([&] { service.checkForUpdatesInBackground(); });
    step([&] { service.setAutomaticallyChecks(false); });
    step([&] { service.setAutomaticallyChecks(true); });
    step([&] { service.checkForUpdates(); });
    step([&] { service.start(); });
    step([&] { service.checkForUpdatesInBackground(); });
    step([&] { service.checkForUpdates(); });

    // Eight steps give two events, one for each checkForUpdates(). Starting, background checks and
    // flipping the switch send none.
    EXPECT_EQ(log.events, QList<UpdaterEvent>({kNoFramework, kNoFramework}));
    for (const UpdaterState& state : states) {
        EXPECT_NE(state.kind, UpdaterState::Kind::downloading);
        EXPECT_NE(state.kind, UpdaterState::Kind::readyToInstall);
    }
    // The failure stays as the state, since nothing after the last check replaces it.
    EXPECT_EQ(service.state(), UpdaterState::failed(kNoFramework.error));
    EXPECT_TRUE(service.automaticallyChecks());
}
