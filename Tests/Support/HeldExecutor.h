#pragma once

#include <QCoreApplication>
#include <QList>
#include <functional>
#include <mutex>
#include <thread>

namespace vimo::test {

// Holds the background jobs handed to it until the test runs them, each on a worker thread of its own; their
// answers then arrive on this thread like the real ones do.
class HeldExecutor {
public:
    using Executor = std::function<void(std::function<void()>)>;

    Executor executor() {
        return [this](std::function<void()> job) {
            std::lock_guard lock(mutex_);
            jobs_.append(std::move(job));
        };
    }
    int pending() {
        std::lock_guard lock(mutex_);
        return int(jobs_.size());
    }
    // Runs the job at `index` (in the order they were handed in) and, unless told not to, delivers its answer.
    void run(int index, bool deliver = true) {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            job = jobs_.takeAt(index);
        }
        std::thread(job).join();
        if (deliver)
            QCoreApplication::sendPostedEvents();
    }
    // Runs every job, and those they hand in, in order.
    void runAll() {
        while (pending() > 0)
            run(0);
    }

private:
    std::mutex mutex_;
    QList<std::function<void()>> jobs_;
};

} // namespace vimo::test
