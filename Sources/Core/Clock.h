#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

namespace vimo {

// A handle to one scheduled task. Cancelling is idempotent and safe from any thread; a task that already started
// runs to its end.
class TimerHandle {
public:
    struct State {
        std::atomic<bool> cancelled{false};
        std::function<void()> onCancel; // set by the clock that owns the timer
        virtual ~State() = default;
    };

    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void cancel();
    bool isActive() const { return state_ && !state_->cancelled.load(); }

private:
    std::shared_ptr<State> state_;
};

// The one source of monotonic time and delays. Production uses CLOCK_BOOTTIME (it keeps counting while the machine
// sleeps, like the continuous clock the timers are specified on); tests hand in a ManualClock and advance it.
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds on the monotonic clock; only differences are meaningful.
    virtual double now() const = 0;

    // Runs `task` once, on `context`'s thread, when `delaySeconds` have passed. Nothing runs when `context` is gone
    // by then or the handle was cancelled.
    virtual TimerHandle schedule(double delaySeconds, QObject* context, std::function<void()> task) = 0;

    // Blocks the calling worker thread for `seconds`. Never call it on the GUI thread.
    virtual void sleep(double seconds) = 0;
};

class SystemClock final : public Clock {
public:
    double now() const override;
    TimerHandle schedule(double delaySeconds, QObject* context, std::function<void()> task) override;
    void sleep(double seconds) override;

    // The process-wide production clock.
    static SystemClock& shared();
};

} // namespace vimo
