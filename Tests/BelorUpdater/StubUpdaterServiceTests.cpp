/*
 * Checks the in-memory updater service, which contacts no framework: a check stamps the time, and
 * states and events come from simulate(). That call sets the state at once and puts the event on a
 * stream, which keeps it until a listener is there and the event loop runs. Tests therefore drain
 * the loop before they count what a listener got.
 */
#include "BelorUpdater/StubUpdaterService.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>

using namespace vimo;

namespace {

// Repeated passes leave room for events posted while earlier ones are handled.
void drainEvents() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// Automatic checks start switched on here, unlike in the standard service, which reads an absent
// choice as false.
TEST(StubUpdaterServiceTest, NewServiceIsIdleAndChecksAutomatically) {
    StubUpdaterService stub;
    EXPECT_EQ(stub.state(), UpdaterState::idle());
    EXPECT_FALSE(stub.lastCheckedAt().has_value());
    EXPECT_TRUE(stub.automaticallyChecks());
    EXPECT_FALSE(stub.includePrereleases());
    // Ignored, while the automatic-check switch below is really kept.
    stub.setIncludePrereleases(true);
    EXPECT_FALSE(stub.includePrereleases());
    stub.setAutomaticallyChecks(false);
    EXPECT_FALSE(stub.automaticallyChecks());
    EXPECT_EQ(stub.events(), stub.events());
}

TEST(StubUpdaterServiceTest, ChecksOnlyStampTheTime) {
    // A fixed clock, so that the stamp can be compared exactly.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    StubUpdaterService stub([when] { return when; });
    QObject context;
    int received = 0;
    stub.events()->listen(&context, [&](const UpdaterEvent&) { ++received; });
    stub.checkForUpdates();
    EXPECT_EQ(stub.lastCheckedAt(), when);
    stub.checkForUpdatesInBackground();
    stub.start();
    drainEvents();
    EXPECT_EQ(stub.state(), UpdaterState::idle());
    EXPECT_EQ(received, 0);
}

TEST(StubUpdaterServiceTest, EventsSimulatedBeforeListeningArriveInOrderWithTheirState) {
    StubUpdaterService stub;
    stub.simulate(UpdaterEvent::checkStarted());
    stub.simulate(UpdaterEvent::downloadStarted(10));
    stub.simulate(UpdaterEvent::readyToInstall("2.0"));
    // Correct before anyone listens and before the event loop has run.
    EXPECT_EQ(stub.state(), UpdaterState::readyToInstall("2.0"));

    QObject context;
    QList<UpdaterEvent> seen;
    stub.events()->listen(&context, [&](const UpdaterEvent& e) { seen.append(e); });
    drainEvents();
    const QList<UpdaterEvent> expected{UpdaterEvent::checkStarted(), UpdaterEvent::downloadStarted(10),
                                       UpdaterEvent::readyToInstall("2.0")};
    EXPECT_EQ(seen, expected);

    // A consumer reading the state on an event sees the state that event produced.
    UpdaterState stateOnEvent;
    stub.events()->listen(&context, [&](const UpdaterEvent&) { stateOnEvent = stub.state(); });
    stub.simulate(UpdaterEvent::failed(UpdaterError::gatekeeperRejection()));
    drainEvents();
    EXPECT_EQ(stateOnEvent, UpdaterState::failed(UpdaterError::gatekeeperRejection()));
}

TEST(StubUpdaterServiceTest, DestroyingTheServiceEndsAWaitingIteration) {
    auto stub = std::make_unique<StubUpdaterService>();
    auto stream = stub->events();
    QObject context;
    int events = 0;
    int ends = 0;
    stream->listen(
        &context, [&](const UpdaterEvent&) { ++events; }, [&] { ++ends; });
    // Not drained before the reset, so the event is still on its way when the service is
    // destroyed. It must be delivered all the same, and then the end once.
    stub->simulate(UpdaterEvent::userDeferred());
    stub.reset();
    drainEvents();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(stream->isFinished());
}

// The context bounds the life of a listener. It is destroyed while the event is still waiting, so
// the callback is dropped instead of running with captures that may be gone.
TEST(StubUpdaterServiceTest, NothingIsDeliveredOnceTheListenerContextIsGone) {
    StubUpdaterService stub;
    int events = 0;
    {
        QObject context;
        stub.events()->listen(&context, [&](const UpdaterEvent&) { ++events; });
        stub.simulate(UpdaterEvent::checkStarted());
    }
    drainEvents();
    EXPECT_EQ(events, 0);
}
