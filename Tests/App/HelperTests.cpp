/*
 * Checks the single-instance lock and the delivery of quit signals against the real file system
 * and real signals. The lock tests take turns holding a folder within one process, and the signal
 * test raises signals at itself, then runs the event loop by hand.
 */
#include "Platform/Linux/QuitSignals.h"
#include "Platform/Linux/SingleInstanceLock.h"
#include "Support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vimo;

TEST(SingleInstanceLockTest, SecondHolderIsToldWhoHasIt) {
    test::TempDir dir;
    auto first = std::make_unique<SingleInstanceLock>(dir.path());
    ASSERT_EQ(first->state(), SingleInstanceLock::State::acquired);
    EXPECT_EQ(QFile::permissions(first->path()) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
              QFile::Permissions());

    SingleInstanceLock second(dir.path());
    EXPECT_EQ(second.state(), SingleInstanceLock::State::heldByAnother);
    // Both locks live in this process, so the holder reported is the test itself.
    EXPECT_EQ(second.holderProcessID(), std::optional<qint64>(::getpid()));

    // Destroying the holder frees the folder, even with the refused second lock still alive.
    first.reset();
    SingleInstanceLock third(dir.path());
    EXPECT_EQ(third.state(), SingleInstanceLock::State::acquired);
}

TEST(SingleInstanceLockTest, ALinkInTheLocksPlaceIsRefused) {
    test::TempDir dir;
    test::TempDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.file("target"), dir.file(SingleInstanceLock::fileName())));
    SingleInstanceLock lock(dir.path());
    EXPECT_EQ(lock.state(), SingleInstanceLock::State::unavailable);
    // The link dangles, so a lock file created through it would appear here.
    EXPECT_FALSE(QFile::exists(elsewhere.file("target")));
}

TEST(SingleInstanceLockTest, DefaultsToThePrivateRuntimeFolder) {
    SingleInstanceLock lock;
    EXPECT_EQ(lock.state(), SingleInstanceLock::State::acquired);
    EXPECT_TRUE(lock.path().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
}

TEST(QuitSignalsTest, TermIntAndHupArriveOnTheEventLoop) {
    QuitSignals quit;
    // Must hold before raising: without handlers, these signals would end the test program.
    ASSERT_TRUE(quit.isInstalled());
    QList<int> received;
    QObject::connect(&quit, &QuitSignals::quitRequested, [&](int n) { received.append(n); });
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::raise(s);
    EXPECT_TRUE(received.isEmpty()); // nothing runs inside the handler
    // The round limit turns a lost signal into a failed comparison instead of a hang.
    for (int i = 0; i < 10 && received.size() < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(received, (QList<int>{SIGTERM, SIGINT, SIGHUP}));
}
