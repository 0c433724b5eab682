/*
 * Alternates between looking for removed text and purging it in slices. tick() decides whether a
 * slice is due and hands it to the executor; when the slice ends, a job scheduled on the clock
 * clears sliceInFlight_ and plans the next tick. There is one timer, and scheduleNext() cancels it
 * before setting it again.
 */
#include "Engine/Storage/DeletedTextPurger.h"

#include "Core/Logging.h"

#include <QPointer>
#include <QThreadPool>

namespace vimo {

DeletedTextPurger::DeletedTextPurger(HistoryStore& store, Clock& clock, const IdleTimeProviding& idle, Options options,
                                     Executor executor, QObject* parent)
    : QObject(parent), store_(store), clock_(clock), idle_(idle), options_(options), executor_(std::move(executor)) {
    if (!executor_)
        executor_ = [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); };
}

DeletedTextPurger::~DeletedTextPurger() {
    timer_.cancel();
}

void DeletedTextPurger::start() {
    if (running_)
        return;
    running_ = true;
    scheduleNext(0);
}

void DeletedTextPurger::stop() {
    running_ = false;
    timer_.cancel();
}

void DeletedTextPurger::scheduleNext(double delay) {
    timer_.cancel();
    // A slice that finishes after stop() still comes here, and running_ keeps it from starting the
    // cycle again.
    if (!running_)
        return;
    timer_ = clock_.schedule(delay, this, [this] { tick(); });
}

void DeletedTextPurger::tick() {
    // The end of the running slice plans the next tick, so one that comes in between can drop out.
    if (sliceInFlight_)
        return;
    if (!store_.hasDeletedTextToPurge()) {
        pendingSince_.reset();
        scheduleNext(options_.checkInterval);
        return;
    }
    const double now = clock_.now();
    // Kept until nothing is left to purge, so once the wait reaches maxDelay, 900 seconds by
    // default, the following slices run without idle time too.
    if (!pendingSince_)
        pendingSince_ = now;
    const bool idle = idle_.secondsSinceLastInput() >= options_.idleThreshold;
    const bool overdue = now - *pendingSince_ >= options_.maxDelay;
    if (!idle && !overdue) {
        scheduleNext(options_.checkInterval);
        return;
    }
    sliceInFlight_ = true;
    QPointer<DeletedTextPurger> self(this);
    executor_([this, self] {
        bool failed = false;
        try {
            store_.purgeDeletedText(clock_, options_.stepBudget);
        } catch (const std::exception&) {
            failed = true;
            qCWarning(lcStorage) << "Purging removed text from the search index failed; retrying later";
        }
        // Back on the purger's thread for the bookkeeping and the next look.
        clock_.schedule(0, self.data(), [this, failed] {
            sliceInFlight_ = false;
            scheduleNext(failed ? options_.checkInterval : options_.pause);
        });
    });
}

} // namespace vimo
