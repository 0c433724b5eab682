/*
 * Checks the hand-driven clock used by tests and the real system clock. With the manual clock,
 * time moves only through `advance`, which runs the tasks that fall due and wakes sleeping
 * threads. The system clock tests need a running event loop for their timers to fire.
 */
#include "Core/Clock.h"
#include "Support/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

using vimo::SystemClock;
using vimo::test::ManualClock;

TEST(ManualClockTest, RunsDueTasksInDeadlineOrderAndSkipsCancelled) {
    ManualClock clock;
    QObject context;
    QStringList ran;
    clock.schedule(2.0, &context, [&] { ran << "two"; });
    auto cancelled = clock.schedule(1.0, &context, [&] { ran << "cancelled"; });
    clock.schedule(0.5, &context, [&] { ran << "half"; });
    clock.schedule(2.0, &context, [&] { ran << "two-b"; }); // same deadline: scheduling order
    // Its deadline of 1.0 lies inside the first advance, so it would run there if cancelling
    // failed.
    cancelled.cancel();

    // At 1.9 only the 0.5 task is due. The two tasks at 2.0 remain, and the cancelled one is not
    // counted as pending.
    clock.advance(1.9);
    EXPECT_EQ(ran, QStringList({"half"}));
    EXPECT_EQ(clock.pendingCount(), 2);
    clock.advance(0.1);
    EXPECT_EQ(ran, QStringList({"half", "two", "two-b"}));
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(ManualClockTest, TaskSeesItsOwnDeadlineAndMayScheduleMore) {
    ManualClock clock(100);
    QObject context;
    QList<double> times;
    // Held in a named variable so the body can schedule itself again; it is captured by reference
    // and must outlive the advance.
    std::function<void()> tick = [&] {
        times << clock.now();
        if (times.size() < 3)
            clock.schedule(1.0, &context, tick);
    };
    clock.schedule(1.0, &context, tick);
    // Tasks added during an advance run within it if they are due: 101, 102, 103. The clock then
    // ends at 110.
    clock.advance(10);
    EXPECT_EQ(times, QList<double>({101, 102, 103}));
    EXPECT_EQ(clock.now(), 110);
}

TEST(ManualClockTest, NothingRunsForADestroyedContext) {
    ManualClock clock;
    bool ran = false;
    {
        QObject context;
        clock.schedule(1, &context, [&] { ran = true; });
    }
    clock.advance(5);
    EXPECT_FALSE(ran);
}

TEST(ManualClockTest, SleepingWorkerWakesWhenTimeIsAdvanced) {
    ManualClock clock;
    std::atomic<bool> woke{false};
    std::thread worker([&] {
        clock.sleep(5);
        woke = true;
    });
    // Without this wait the clock could advance before the worker sleeps, and its deadline would
    // then be later than 5.
    while (clock.sleepers() == 0)
        std::this_thread::yield();
    clock.advance(4);
    EXPECT_FALSE(woke.load());
    clock.advance(1);
    worker.join();
    EXPECT_TRUE(woke.load());
}

// The production clock: a short real timer runs on the context's thread, a cancelled one never does. These wait
// on an event loop for the timer, they do not sleep for a fixed time.
TEST(SystemClockTest, ScheduledTaskRunsOnceAndCancelledTaskNever) {
    SystemClock& clock = SystemClock::shared();
    QObject context;
    int ran = 0, cancelledRan = 0;
    QEventLoop loop;
    auto handle = clock.schedule(0.001, &context, [&] { ++cancelledRan; });
    handle.cancel();
    EXPECT_FALSE(handle.isActive());
    clock.schedule(0.002, &context, [&] {
        ++ran;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a safety net only
    loop.exec();
    // Gives a timer that is still pending one more chance to fire before the counts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(cancelledRan, 0);
}

TEST(SystemClockTest, IsMonotonic) {
    SystemClock& clock = SystemClock::shared();
    double a = clock.now(), b = clock.now();
    EXPECT_LE(a, b);
    EXPECT_GT(a, 0);
}
