/*
 * Keeps time as a number that only advance() moves. schedule() and sleep() turn delays into
 * deadlines on that scale; advance() then steps from deadline to deadline, running tasks itself
 * and waking sleepers through the condition variable.
 */
#include "Support/ManualClock.h"

#include <algorithm>

namespace vimo::test {

double ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

// A negative delay counts as zero, yet even then the task waits for the next advance(). The
// running order number keeps tasks with equal deadlines in the order they were scheduled.
TimerHandle ManualClock::schedule(double delaySeconds, QObject* context, std::function<void()> task) {
    auto state = std::make_shared<TimerHandle::State>();
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{now_ + std::max(0.0, delaySeconds), nextOrder_++, context, std::move(task), state});
    return TimerHandle(state);
}

void ManualClock::sleep(double seconds) {
    std::unique_lock lock(mutex_);
    const double until = now_ + std::max(0.0, seconds);
    ++sleepers_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return now_ >= until; });
    --sleepers_;
}

void ManualClock::advance(double seconds) {
    double target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + std::max(0.0, seconds);
    }
    // Searches afresh each round, because a task may schedule or cancel others. With the clock at
    // 1000, a task that reschedules itself every second runs at 1001, 1002 and 1003 during
    // advance(3).
    for (;;) {
        Entry due;
        {
            std::lock_guard lock(mutex_);
            std::erase_if(entries_, [](const Entry& e) { return e.state->cancelled.load(); });
            auto it = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                return a.deadline != b.deadline ? a.deadline < b.deadline : a.order < b.order;
            });
            if (it == entries_.end() || it->deadline > target)
                break;
            due = std::move(*it);
            entries_.erase(it);
            now_ = std::max(now_, due.deadline);
        }
        changed_.notify_all();
        // Runs without the lock, so the task can call back into the clock. The exchange claims the
        // task, so a cancellation that came first wins; a null or destroyed context drops it.
        if (due.context && !due.state->cancelled.exchange(true))
            due.task();
    }
    {
        std::lock_guard lock(mutex_);
        now_ = target;
    }
    changed_.notify_all();
}

int ManualClock::pendingCount() const {
    std::lock_guard lock(mutex_);
    return int(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.state->cancelled.load(); }));
}

double ManualClock::nextDelay() const {
    std::lock_guard lock(mutex_);
    double best = -1;
    for (const Entry& e : entries_)
        if (!e.state->cancelled.load() && (best < 0 || e.deadline - now_ < best))
            best = e.deadline - now_;
    return best;
}

int ManualClock::sleepers() const {
    std::lock_guard lock(mutex_);
    return sleepers_;
}

} // namespace vimo::test
