/*
 * Runs text recognition over stored images in the background, in cycles that alternate between an
 * executor and a timer. Each cycle checks for cancellation and idleness, makes one pass over the
 * waiting images and, if that pass stored something or the user was active, arranges the next
 * cycle. Scheduled work holds the indexer's shared block weakly and the two schedule flags
 * strongly, so a schedule can still be marked finished once the indexer is gone. A pass can also
 * be requested directly; a flag under the lock lets one run at a time.
 */
#include "Engine/OCR/OCRIndexer.h"

#include "Core/Logging.h"
#include "Models/PasteboardType.h"

#include <QThreadPool>

namespace vimo {

// What a scheduled cycle needs after the indexer may be gone: the indexer pointer behind a weak reference, and
// the object timers fire on.
struct OCRIndexer::Shared {
    OCRIndexer* indexer;
    QObject context;
};

OCRIndexer::OCRIndexer(HistoryStoring& store, TextRecognizing& recognizer, const IdleTimeProviding& idle,
                       const SettingsReading& settings, Clock& clock, Executor executor)
    : store_(store), recognizer_(recognizer), idle_(idle), settings_(settings), clock_(clock),
      executor_(std::move(executor)), shared_(std::make_shared<Shared>()) {
    shared_->indexer = this;
    if (!executor_)
        executor_ = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
}

OCRIndexer::~OCRIndexer() = default;

OCRIndexer::Schedule OCRIndexer::scheduleWhenIdle() {
    Schedule schedule;
    // Every call gets its own pair of flags, so cancelling one schedule leaves others running.
    schedule.cancelled_ = std::make_shared<std::atomic<bool>>(false);
    schedule.finished_ = std::make_shared<std::atomic<bool>>(false);
    auto timerSlot = std::make_shared<TimerHandle>();
    // The first cycle runs now; later ones are timers on the context, so a cancelled schedule never blocks a
    // worker thread in a sleep.
    executor_([weak = std::weak_ptr<Shared>(shared_), c = schedule.cancelled_, f = schedule.finished_, timerSlot] {
        runCycle(weak, c, f, 0, timerSlot);
    });
    return schedule;
}

void OCRIndexer::runCycle(std::weak_ptr<Shared> weak, std::shared_ptr<std::atomic<bool>> cancelled,
                          std::shared_ptr<std::atomic<bool>> finished, int cycle,
                          std::shared_ptr<TimerHandle> timerSlot) {
    auto shared = weak.lock();
    // Each path that ends the schedule sets the finished flag, as nothing else tells the holder of
    // the Schedule that it is over.
    if (!shared || cancelled->load()) {
        finished->store(true);
        return;
    }
    OCRIndexer& self = *shared->indexer;
    if (self.idle_.secondsSinceLastInput() >= kIdleThreshold) {
        // Zero ends the schedule. Besides an empty queue, it is also the result when the setting
        // is off or another pass is running.
        if (self.indexPending(true, cancelled) == 0) {
            finished->store(true);
            return;
        }
    }
    // Cycles count from 0, so number 59 is the last and a full schedule waits 59 times.
    if (cycle + 1 >= kMaxCycles || cancelled->load()) {
        finished->store(true);
        return;
    }
    *timerSlot = self.clock_.schedule(kCycleWait, &shared->context, [weak, cancelled, finished, cycle, timerSlot] {
        auto s = weak.lock();
        if (!s || cancelled->load()) {
            finished->store(true);
            return;
        }
        // The timer only hands the next cycle to the executor, which keeps recognition off the
        // timer's own call. Cancellation is checked again there, since it may arrive in between.
        s->indexer->executor_([weak, cancelled, finished, cycle, timerSlot] {
            runCycle(weak, cancelled, finished, cycle + 1, timerSlot);
        });
    });
}

int OCRIndexer::indexPending(bool onlyWhileIdle, const std::shared_ptr<std::atomic<bool>>& cancelled) {
    if (!settings_.snapshot().findTextInImages)
        return 0;
    {
        // The lock covers the flag alone, not the pass, so a second caller returns at once instead
        // of waiting.
        std::lock_guard guard(lock_);
        if (isRunning_)
            return 0;
        isRunning_ = true;
    }
    auto isCancelled = [&] { return cancelled && cancelled->load(); };
    // User input is only looked at between images; cancellation is also passed to the recogniser,
    // which can ask for it during an image.
    auto shouldStop = [&] {
        return isCancelled() || (onlyWhileIdle && idle_.secondsSinceLastInput() < kIdleThreshold);
    };

    QSet<qint64> seen;
    int total = 0;
    while (!shouldStop()) {
        QList<ClipItem> batch;
        try {
            batch = store_.imagesNeedingOCR(kBatchSize);
        } catch (const std::exception&) {
            break;
        }
        // An image whose recognition or storing failed can be handed out again by the store.
        // Dropping those already tried keeps the loop from repeating them forever, and a batch
        // with nothing new ends the pass.
        batch.removeIf([&](const ClipItem& item) { return seen.contains(item.id); });
        if (batch.isEmpty())
            break;
        for (const ClipItem& item : batch) {
            if (shouldStop())
                break;
            seen.insert(item.id);
            bool engineFailed = false;
            const std::optional<QString> text = recognizedText(item, isCancelled, &engineFailed);
            if (engineFailed)
                continue; // nothing stored: the image stays in the queue for a later pass
            try {
                store_.setOCRText(text.value_or(QString()), item.id);
                // Only successful writes count. After a failed one the id is already in the seen
                // set, so the image is not tried again in this pass.
                ++total;
            } catch (const std::exception& e) {
                qCCritical(lcOCR, "Could not store OCR text: %s", e.what());
            }
        }
    }
    std::lock_guard guard(lock_);
    isRunning_ = false;
    return total;
}

// Uses the first representation with an image type and returns its result, even if that is no
// text; later representations are not tried. The flag is set only when the recogniser throws its
// own error, which lets the caller tell that from an image without text.
std::optional<QString> OCRIndexer::recognizedText(const ClipItem& item, const std::function<bool()>& isCancelled,
                                                  bool* engineFailed) {
    QList<ClipRepresentation> reps;
    try {
        reps = store_.representations(item.id);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    for (const ClipRepresentation& rep : reps) {
        if (!PasteboardType::imageTypes().contains(rep.uti) && !rep.uti.startsWith(QLatin1String("public.image")))
            continue;
        try {
            std::optional<QString> text = recognizer_.recognizeText(rep.data, isCancelled);
            // A success ends the run of failures, so the next failure is logged again. A plain
            // bool is enough because only the single active pass gets here.
            engineFailureLogged_ = false;
            return text;
        } catch (const TextRecognitionError& e) {
            *engineFailed = true;
            // One line per run of failures, not one per image: a broken engine would otherwise flood the log.
            if (!isCancelled() && !engineFailureLogged_) {
                engineFailureLogged_ = true;
                qCCritical(lcOCR, "Text recognition failed: %s", e.what());
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace vimo
