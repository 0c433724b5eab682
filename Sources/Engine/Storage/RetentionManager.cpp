/*
 * Keeps the history within its limits in the background. Runs are triggered by start(), by store
 * changes after a debounce, and by a timer for the next expiry; each goes through the executor to
 * perform(), which lets one run at a time and notes a request for another. The flags and timer
 * handles are guarded by one mutex, which is never held while calling the store or the executor,
 * since both can lead back into this code.
 */
#include "Engine/Storage/RetentionManager.h"

#include "Core/Logging.h"

#include <QObject>
#include <QThreadPool>
#include <mutex>
#include <optional>
#include <thread>

namespace vimo {

// Must be owned by a shared_ptr, or weak_from_this() gives an empty pointer and scheduled work
// does nothing. Callbacks hold it weakly, so queued work doesn't prolong its life.
class RetentionManager::Impl : public std::enable_shared_from_this<RetentionManager::Impl> {
public:
    Impl(HistoryStoring& store, const SettingsReading& settings, const DateProviding& dates, Clock& clock,
         double debounce, Executor executor)
        : store(store), settings(settings), dates(dates), clock(clock), debounce(debounce),
          executor(std::move(executor)) {
        // The parameter hides the member and has already been moved from, so this-> is needed to
        // test the right one.
        if (!this->executor)
            this->executor = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
    }

    ~Impl() {
        pending.cancel();
        expiryTask.cancel();
    }

    // These are held by reference and must outlive this object, including any run still going on
    // the executor.
    HistoryStoring& store;
    const SettingsReading& settings;
    const DateProviding& dates;
    Clock& clock;
    const double debounce;
    Executor executor;
    QObject context; // timers fire here; the change subscription dies with it

    std::mutex lock;
    bool started = false;
    TimerHandle pending;
    TimerHandle expiryTask;
    bool isRunning = false;
    std::optional<Date> armedFor;
    // Tells changes made by the run itself from those made by other threads.
    std::optional<std::thread::id> runnerThread;
    bool rerunRequested = false;

    // Both steps use the same moment and settings snapshot. Expired items go first, so they no
    // longer count towards the limits applied next.
    int runNow() {
        const Date now = dates.now();
        const Limits l = RetentionManager::limits(settings.snapshot());
        const int expired = store.purgeExpired(now);
        const int trimmed = store.enforceRetention(l.maxItems, l.maxAgeSeconds, l.maxBytes, now);
        return expired + trimmed;
    }

    // With the lock held: whether a change event is to be skipped.
    bool storeChanged() {
        if (!started)
            return true;
        if (isRunning) {
            // The run's own deletions emit didChange on this same thread; reacting to them would
            // make each run that deletes cause another. A change from another thread may have come
            // too late for this run, so it asks for one more.
            if (!runnerThread || *runnerThread != std::this_thread::get_id())
                rerunRequested = true;
            return true;
        }
        return false;
    }

    void onStoreChanged() {
        bool skip;
        {
            std::lock_guard guard(lock);
            skip = storeChanged();
        }
        if (!skip)
            scheduleRun(debounce);
        // Done even when the run is skipped, as the change may have brought an earlier expiry.
        armExpiryTimer();
    }

    // Runs perform() on the executor, holding the manager weakly.
    void dispatchPerform() {
        std::weak_ptr<Impl> weak = weak_from_this();
        executor([weak] {
            if (auto self = weak.lock())
                self->perform();
        });
    }

    TimerHandle makeTask(double delay) {
        std::weak_ptr<Impl> weak = weak_from_this();
        if (delay <= 0) {
            // Still cancellable: a later schedule replaces it before the executor picks it up.
            auto state = std::make_shared<TimerHandle::State>();
            TimerHandle handle(state);
            executor([weak, state] {
                // The exchange claims the handle in one step, so the work either was cancelled or
                // runs once.
                if (state->cancelled.exchange(true))
                    return;
                if (auto self = weak.lock())
                    self->perform();
            });
            return handle;
        }
        // The timer only passes the work on, so the database isn't used on the thread where it
        // fires.
        return clock.schedule(delay, &context, [weak] {
            if (auto self = weak.lock())
                self->dispatchPerform();
        });
    }

    void scheduleRun(double delay) {
        // Made before taking the lock, because an executor may run the work at once and perform()
        // takes the same lock. Each call replaces the last: with a debounce of 2 seconds, changes
        // at 0 and 1 lead to one run at 3.
        TimerHandle task = makeTask(delay);
        std::lock_guard guard(lock);
        pending.cancel();
        pending = task;
    }

    void armExpiryTimer() {
        {
            std::lock_guard guard(lock);
            if (!started)
                return;
        }
        std::optional<Date> expiry;
        try {
            expiry = store.nextExpiry();
        } catch (const std::exception&) {
            expiry.reset(); // no timer until the next change or run
        }
        TimerHandle task;
        if (expiry)
            task = makeTask(std::max(0.0, expiry->secondsSince(dates.now())));
        std::lock_guard guard(lock);
        expiryTask.cancel();
        expiryTask = task;
        armedFor = expiry;
    }

    void perform() {
        {
            std::lock_guard guard(lock);
            if (!started)
                return;
            if (isRunning) {
                rerunRequested = true;
                return;
            }
            isRunning = true;
            runnerThread = std::this_thread::get_id();
        }
        // A failure is caught here so that isRunning is always cleared below; left set, it would
        // block all later runs.
        try {
            runNow();
        } catch (const std::exception& e) {
            qCCritical(lcRetention, "Retention failed: %s", e.what());
        }
        bool rerun = false;
        {
            std::lock_guard guard(lock);
            isRunning = false;
            runnerThread.reset();
            if (rerunRequested) {
                rerunRequested = false;
                // Started again after the debounce, so a burst of foreign changes is handled
                // together.
                rerun = started;
            }
        }
        if (rerun)
            scheduleRun(debounce);
        armExpiryTimer();
    }

    void start() {
        std::weak_ptr<Impl> weak = weak_from_this();
        // Direct: change events arrive on whatever thread committed the change.
        QObject::connect(
            &store, &HistoryStoring::didChange, &context,
            [weak] {
                if (auto self = weak.lock())
                    self->onStoreChanged();
            },
            Qt::DirectConnection);
        {
            // Changes arriving between the connection and this point are skipped; the immediate
            // run below takes care of them.
            std::lock_guard guard(lock);
            started = true;
        }
        scheduleRun(0);
        armExpiryTimer();
    }
};

RetentionManager::RetentionManager(HistoryStoring& store, const SettingsReading& settings, const DateProviding& dates,
                                   Clock& clock, double debounceSeconds, Executor executor)
    : impl_(std::make_shared<Impl>(store, settings, dates, clock, debounceSeconds, std::move(executor))) {}

RetentionManager::~RetentionManager() = default;

void RetentionManager::start() {
    impl_->start();
}

int RetentionManager::runNow() {
    return impl_->runNow();
}

RetentionManager::Limits RetentionManager::limits(const VimoSettings& s) {
    // The record's own accessors clamp hand-edited values, so that no limit can mean "delete everything" or
    // overflow.
    return Limits{s.maxItemsLimit(), s.maxAgeLimitSeconds(), s.storageLimitBytes()};
}

} // namespace vimo
