/*
 * Runs delayed tasks on the thread of a QObject context, measured on CLOCK_BOOTTIME. schedule()
 * fixes an absolute deadline, then hands the task through invokeMethod to the context's thread,
 * where a ContextTimers child keeps it until the timerfd fires. The entry list is touched on that
 * thread alone and so needs no lock. What threads share is the atomic flag in TimerHandle::State:
 * whichever of cancel() and fire() sets it first decides whether the task runs.
 */
#include "Core/Clock.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace vimo {

void TimerHandle::cancel() {
    // fire() sets the same flag before it runs a task, so cancelling a started or finished one
    // stops here.
    if (!state_ || state_->cancelled.exchange(true))
        return;
    if (state_->onCancel)
        state_->onCancel();
}

namespace {

// Turns seconds into a timespec: 2.5 gives 2 s and 500,000,000 ns. Negative, NaN and infinite
// input counts as 0 and ends up as 1 ns.
timespec toTimespec(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    timespec ts{};
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long((seconds - double(ts.tv_sec)) * 1e9);
    if (ts.tv_sec == 0 && ts.tv_nsec == 0)
        ts.tv_nsec = 1; // a zero it_value would disarm the timer
    return ts;
}

double bootTime() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Every task scheduled on one context, behind one timerfd on CLOCK_BOOTTIME armed for the earliest of them: a task
// scheduled over and over (a poll loop) costs one timerfd_settime, not a new descriptor and notifier each time. A
// child of the context, so that it and its tasks go when the context goes.
class ContextTimers final : public QObject {
public:
    static constexpr char kProperty[] = "vimo.clock.timers";

    // The unchecked cast relies on of() being the one writer of this property.
    static ContextTimers* find(QObject* context) {
        return static_cast<ContextTimers*>(qvariant_cast<QObject*>(context->property(kProperty)));
    }
    static ContextTimers& of(QObject* context) {
        if (ContextTimers* timers = find(context))
            return *timers;
        auto* timers = new ContextTimers(context);
        context->setProperty(kProperty, QVariant::fromValue<QObject*>(timers));
        return *timers;
    }

    void add(double deadline, std::shared_ptr<TimerHandle::State> state, std::function<void()> task) {
        entries_.push_back(Entry{deadline, nextOrder_++, std::move(state), std::move(task)});
        arm();
    }
    void remove(const TimerHandle::State* state) {
        std::erase_if(entries_, [state](const Entry& e) { return e.state.get() == state; });
        arm();
    }

private:
    struct Entry {
        double deadline;
        quint64 order;
        std::shared_ptr<TimerHandle::State> state;
        std::function<void()> task;
    };

    explicit ContextTimers(QObject* context) : QObject(context) {
        fd_ = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd_ < 0) {
            qWarning("timerfd_create failed: %d", errno);
            return;
        }
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { fire(); });
    }
    ~ContextTimers() override {
        // The notifier watches fd_, so it has to go before the descriptor is closed.
        delete notifier_;
        if (fd_ >= 0)
            ::close(fd_);
    }

    void arm() {
        if (fd_ < 0)
            return;
        // Left zeroed when no entry remains, which disarms the timer.
        itimerspec timer{};
        if (!entries_.empty()) {
            const auto first = std::min_element(entries_.begin(), entries_.end(),
                                                [](const Entry& a, const Entry& b) { return a.deadline < b.deadline; });
            timer.it_value = toTimespec(first->deadline);
        }
        // The time is absolute, so a deadline already past fires at once.
        timerfd_settime(fd_, TFD_TIMER_ABSTIME, &timer, nullptr);
    }

    void fire() {
        uint64_t expirations = 0;
        // Setting the timer again clears its expiration count, so a notification already under way
        // may find nothing to read.
        if (::read(fd_, &expirations, sizeof expirations) < 0 && errno == EAGAIN)
            return;
        const double now = bootTime();
        // Due entries leave entries_ before any task runs, because a task that schedules another
        // would invalidate the iterators.
        std::vector<Entry> due;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->deadline <= now) {
                due.push_back(std::move(*it));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        // Equal deadlines run in the order they were added: (5.0, 2), (5.0, 1), (4.9, 3) run as 3,
        // 1, 2.
        std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) {
            return std::pair(a.deadline, a.order) < std::pair(b.deadline, b.order);
        });
        arm();
        // A task may schedule more, cancel others or take the context (and this) down with it.
        QPointer<ContextTimers> self(this);
        for (Entry& e : due) {
            if (!self)
                return;
            // A task cancelled by an earlier one of this batch is no longer in entries_ for
            // remove() to find; the flag stops it here.
            if (!e.state->cancelled.exchange(true))
                e.task();
        }
    }

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<Entry> entries_;
    quint64 nextOrder_ = 0;
};

} // namespace

double SystemClock::now() const {
    return bootTime();
}

TimerHandle SystemClock::schedule(double delaySeconds, QObject* context, std::function<void()> task) {
    auto state = std::make_shared<TimerHandle::State>();
    if (!context)
        return TimerHandle(state);
    // Taken before the hop to the context's thread, so time spent queued counts towards the delay:
    // at 100 s with a delay of 3, the deadline stays 103.
    const double deadline = now() + (std::isfinite(delaySeconds) && delaySeconds > 0 ? delaySeconds : 0);
    QPointer<QObject> guard(context);
    // The state owns onCancel, so a strong pointer captured in it would be a cycle and never be
    // freed.
    std::weak_ptr<TimerHandle::State> weak = state;
    state->onCancel = [weak, guard] {
        if (!guard)
            return;
        QMetaObject::invokeMethod(guard, [weak, guard] {
            const auto s = weak.lock();
            if (!s || !guard)
                return;
            if (ContextTimers* timers = ContextTimers::find(guard))
                timers->remove(s.get());
        });
    };
    // A timer on CLOCK_BOOTTIME fires on time even across suspend, which a QTimer (CLOCK_MONOTONIC) does not.
    QMetaObject::invokeMethod(context, [state, guard, deadline, task = std::move(task)]() mutable {
        // From another thread this call is queued, and the handle may be cancelled before it runs.
        if (state->cancelled.load() || !guard)
            return;
        ContextTimers::of(guard).add(deadline, state, std::move(task));
    });
    return TimerHandle(state);
}

void SystemClock::sleep(double seconds) {
    timespec ts = toTimespec(seconds);
    // After a signal the remaining time is written back to ts, so the loop sleeps only for the
    // rest.
    while (clock_nanosleep(CLOCK_BOOTTIME, 0, &ts, &ts) == EINTR) {
    }
}

SystemClock& SystemClock::shared() {
    static SystemClock clock;
    return clock;
}

} // namespace vimo
