#pragma once

#include "Core/Clock.h"

#include <QPointer>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace vimo::test {

// A clock that moves only when the test advances it. Tasks due by then run, in deadline order, on the thread that
// calls advance(); worker threads blocked in sleep() wake when their time has come.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1000.0) : now_(start) {}

    double now() const override;
    TimerHandle schedule(double delaySeconds, QObject* context, std::function<void()> task) override;
    void sleep(double seconds) override;

    void advance(double seconds);
    // Number of scheduled tasks that have neither run nor been cancelled.
    int pendingCount() const;
    // The delay until the earliest pending task, or a negative number when none is pending.
    double nextDelay() const;
    // Threads currently blocked in sleep().
    int sleepers() const;

private:
    struct Entry {
        double deadline;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> task;
        std::shared_ptr<TimerHandle::State> state;
    };

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    double now_;
    quint64 nextOrder_ = 0;
    int sleepers_ = 0;
    std::vector<Entry> entries_;
};

} // namespace vimo::test
