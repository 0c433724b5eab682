#include "Core/Clock.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace vimo {

void TimerHandle::cancel() {
    if (!state_ || state_->cancelled.exchange(true))
        return;
    if (state_->onCancel)
        state_->onCancel();
}

double SystemClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

namespace {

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

struct SystemTimerState final : TimerHandle::State {
    QPointer<QSocketNotifier> notifier;
    int fd = -1;
    ~SystemTimerState() override {
        if (fd >= 0)
            ::close(fd);
    }
    void close() {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater(); // may be inside its own activated signal
        }
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

} // namespace

TimerHandle SystemClock::schedule(double delaySeconds, QObject* context, std::function<void()> task) {
    auto state = std::make_shared<SystemTimerState>();
    if (!context)
        return TimerHandle(state);
    // A timerfd on CLOCK_BOOTTIME fires on time even across suspend, which a QTimer (CLOCK_MONOTONIC) does not.
    QPointer<QObject> guard(context);
    std::weak_ptr<SystemTimerState> weak = state;
    state->onCancel = [weak, guard] {
        if (!guard)
            return;
        QMetaObject::invokeMethod(guard, [weak] {
            if (auto s = weak.lock())
                s->close();
        });
    };
    QMetaObject::invokeMethod(context, [state, guard, delaySeconds, task = std::move(task)]() mutable {
        if (state->cancelled.load() || !guard)
            return;
        state->fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (state->fd < 0) {
            qWarning("timerfd_create failed: %d", errno);
            return;
        }
        itimerspec timer{};
        timer.it_value = toTimespec(delaySeconds);
        timerfd_settime(state->fd, 0, &timer, nullptr);
        state->notifier = new QSocketNotifier(state->fd, QSocketNotifier::Read, guard.data());
        QObject::connect(state->notifier, &QSocketNotifier::activated, guard.data(),
                         [state, task = std::move(task)]() mutable {
                             uint64_t expirations = 0;
                             if (::read(state->fd, &expirations, sizeof expirations) < 0 && errno == EAGAIN)
                                 return;
                             state->close();
                             // Keep the task alive while it runs even if it drops the last handle.
                             auto run = std::move(task);
                             if (!state->cancelled.exchange(true))
                                 run();
                         });
    });
    return TimerHandle(state);
}

void SystemClock::sleep(double seconds) {
    timespec ts = toTimespec(seconds);
    while (clock_nanosleep(CLOCK_BOOTTIME, 0, &ts, &ts) == EINTR) {
    }
}

SystemClock& SystemClock::shared() {
    static SystemClock clock;
    return clock;
}

} // namespace vimo
