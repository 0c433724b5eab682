/*
 * Turns clipboard changes into captures and their follow-up work. The watcher calls handleChange,
 * which checks access and starts the pipeline; the result returns to the coordinator's thread in
 * afterCapture, which picks the follow-up by outcome. A stored clip that is still on the clipboard
 * goes to prepareTransforms, whose work runs on the executor and is queued back to fill the cache.
 * The done callback is handed along this chain, and settingsGeneration_ ties a prepared entry to
 * the settings it was made under.
 */
#include "Engine/Capture/CaptureCoordinator.h"

#include "Engine/Paste/PasteboardSnapshot.h"
#include "Models/PasteboardType.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

namespace vimo {

CaptureCoordinator::CaptureCoordinator(PasteboardAccessing& pasteboard, CapturePipeline& pipeline,
                                       HistoryStoring& history, ClipboardPreparationCache& cache,
                                       const PastePreparing& preparer, PasteStackControlling& pasteStack,
                                       const SettingsReading& settings, const FrontmostAppProviding& frontmost,
                                       const PasteboardPrivacyChecking& privacy, const IdleTimeProviding& idle,
                                       OCRIndexer* ocr, Clock& clock, Executor preparationExecutor, QObject* parent)
    : QObject(parent), pasteboard_(pasteboard), pipeline_(pipeline), history_(history), cache_(cache),
      preparer_(preparer), pasteStack_(pasteStack), settings_(settings), frontmost_(frontmost), privacy_(privacy),
      ocr_(ocr), executor_(std::move(preparationExecutor)) {
    if (!executor_)
        executor_ = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
    // The pointer reads null once the coordinator is destroyed, and the watcher's callback then
    // still completes its change through done.
    QPointer<CaptureCoordinator> self(this);
    watcher_ = std::make_unique<PasteboardWatcher>(pasteboard, clock, idle, settings,
                                                   [self](qint64 count, std::function<void()> done) {
                                                       if (self)
                                                           self->handleChange(count, std::move(done));
                                                       else
                                                           done();
                                                   });
}

CaptureCoordinator::~CaptureCoordinator() {
    *alive_ = false;
    stop();
}

void CaptureCoordinator::setPasteboardAccess(PasteboardAccessState state) {
    if (state == pasteboardAccess_)
        return;
    pasteboardAccess_ = state;
    emit pasteboardAccessChanged(state);
}

void CaptureCoordinator::publishStatus() {
    const CaptureStatus now = pipeline_.status();
    if (now == status_)
        return;
    status_ = now;
    emit statusChanged(now);
}

void CaptureCoordinator::handleChange(qint64 changeCount, std::function<void()> done) {
    setPasteboardAccess(privacy_.access());
    if (pasteboardAccess_ != PasteboardAccessState::allowed) {
        done();
        return;
    }
    QFuture<CaptureOutcome> future = pipeline_.process(changeCount);
    QPointer<CaptureCoordinator> self(this);
    // Passing this as the context runs the continuation in the coordinator's thread, so
    // afterCapture can use the members without a lock.
    future.then(this, [self, changeCount, done](CaptureOutcome outcome) {
        if (!self) {
            done();
            return;
        }
        self->afterCapture(outcome, changeCount, done);
    });
}

void CaptureCoordinator::afterCapture(const CaptureOutcome& outcome, qint64 changeCount, std::function<void()> done) {
    publishStatus();
    switch (outcome.kind) {
    case CaptureOutcome::Kind::stored: {
        endArmedStack();
        const ClipItem item = outcome.upsert->item;
        // Flavours are prepared for the clipboard as it stands; a copy already replaced is never pasted with Ctrl+V.
        if (pasteboard_.changeCount() != changeCount) {
            if (item.kind == ClipKind::image)
                scheduleOCR();
            break;
        }
        QPointer<CaptureCoordinator> self(this);
        prepareTransforms(item, changeCount, [self, item, done] {
            if (self && item.kind == ClipKind::image)
                self->scheduleOCR();
            done();
        });
        // done now belongs to the preparation callback; leaving the switch by break would call it
        // a second time.
        return;
    }
    // Reached for a concealed copy that was not stored; one that the settings keep arrives as
    // stored.
    case CaptureOutcome::Kind::concealed:
        endArmedStack();
        storeConcealedEntry(changeCount);
        break;
    case CaptureOutcome::Kind::storeFailed:
        break;
    case CaptureOutcome::Kind::skipped: {
        using K = CaptureSkipReason::Kind;
        const K reason = outcome.skipReason ? outcome.skipReason->kind : K::noContent;
        // A pause, our own write and a clipboard that moved on during the read leave the stack
        // armed. Other skips, including one without a reason, count as a new copy and end it.
        if (reason != K::pausedByUser && reason != K::vimoWrite && reason != K::changedWhileReading)
            endArmedStack();
        break;
    }
    }
    done();
}

void CaptureCoordinator::endArmedStack() {
    if (pasteStack_.isStackArmed())
        pasteStack_.endStackWithoutRestoring();
}

void CaptureCoordinator::prepareTransforms(const ClipItem& item, qint64 changeCount, std::function<void()> done) {
    const VimoSettings snapshot = settings_.snapshot();
    // The count is compared first, so when a newer copy has arrived its types are not asked for
    // and the answer is false.
    const bool safe =
        pasteboard_.changeCount() == changeCount && PasteboardSwapSafety::isSafeToReplace(pasteboard_.types());
    // If the number is 4 here and settingsDidChange makes it 5 before the work returns, the result
    // is dropped.
    const quint64 generation = settingsGeneration_;
    std::weak_ptr<bool> alive = alive_;
    QPointer<CaptureCoordinator> self(this);
    HistoryStoring* history = &history_;
    const PastePreparing* preparer = &preparer_;
    // Loading (and decrypting) the stored flavours and preparing them happen off the GUI thread.
    executor_([=] {
        // Work that starts after the coordinator is gone stops here, before using history or
        // preparer. The test is whether the flag still exists, not its value.
        if (!alive.lock())
            return;
        // Set only after the whole entry is built, so an exception midway leaves it empty and
        // nothing is stored.
        std::optional<ClipboardPreparationCache::Entry> entry;
        try {
            const QList<ClipRepresentation> reps = history->representations(item.id);
            const PreparedPaste cleaned =
                preparer->prepare(item, reps, PasteMode::standard, PasteContext{std::nullopt, snapshot});
            ClipboardPreparationCache::Entry e;
            e.changeCount = changeCount;
            e.isSensitive = item.isSensitive;
            if (item.isSensitive && !snapshot.protectedApps.isEmpty()) {
                // The first protected app goes into the context, and the result is kept only if
                // prepare reports that it redacted something.
                const PreparedPaste redacted = preparer->prepare(
                    item, reps, PasteMode::standard, PasteContext{snapshot.protectedApps.first(), snapshot});
                if (redacted.wasRedacted) {
                    e.redactedFlavours = redacted.representations;
                    e.redactedCount = redacted.redactedCount;
                }
            }
            if (safe && cleaned.wasCleaned)
                e.cleanedFlavours = cleaned.representations;
            e.sourceBundleID = item.sourceBundleID;
            for (const ClipRepresentation& r : reps)
                e.byteSize += r.data.size();
            entry = e;
        } catch (const std::exception&) {
            // The cache keeps what it had.
        }
        QMetaObject::invokeMethod(
            self.data() ? static_cast<QObject*>(self.data()) : QCoreApplication::instance(),
            [self, entry, generation, done] {
                // Stored on the GUI thread, where settings changes bump the generation, so the check and the
                // store cannot be split by one.
                if (self && entry && generation == self->settingsGeneration_)
                    self->cache_.store(*entry);
                done();
            },
            Qt::QueuedConnection);
    });
}

// The entry carries a placeholder instead of the copied text, and no cleaned flavours are set.
void CaptureCoordinator::storeConcealedEntry(qint64 changeCount) {
    ClipboardPreparationCache::Entry e;
    e.changeCount = changeCount;
    e.isSensitive = true;
    e.redactedFlavours =
        QList<ClipRepresentation>{{PasteboardType::plainText(), QByteArray("[REDACTED:concealed]"), 0}};
    e.redactedCount = 1;
    if (const auto app = frontmost_.frontmostApp())
        e.sourceBundleID = app->bundleID;
    cache_.store(e);
}

void CaptureCoordinator::scheduleOCR() {
    // One schedule at a time: an image stored while one is pending starts no second, but a
    // finished schedule may be replaced.
    if (!ocr_ || isRecognitionScheduled())
        return;
    ocrSchedule_ = ocr_->scheduleWhenIdle();
}

void CaptureCoordinator::settingsDidChange() {
    // The bump must come before prepareTransforms, which records the new number; work still
    // running under the old one then cannot refill the cleared cache.
    ++settingsGeneration_;
    cache_.clear();
    const std::optional<CaptureEvent> last = pipeline_.lastCapture();
    if (last && last->changeCount == pasteboard_.changeCount())
        prepareTransforms(last->outcome.item, last->changeCount, [] {});
}

void CaptureCoordinator::setPausedByUser(bool paused) {
    pipeline_.setUserPaused(paused);
    if (paused) {
        watcher_->isPaused = true;
    } else {
        // Copies made during the pause are marked as seen before watching resumes: if the count
        // went from 10 to 13, watching goes on from 13.
        watcher_->lastChangeCount = pasteboard_.changeCount();
        watcher_->isPaused = false;
    }
    publishStatus();
}

// Can be called more than once: the schedule is reset after cancelling, and the destructor calls
// this again.
void CaptureCoordinator::stop() {
    if (watcher_)
        watcher_->stop();
    if (ocrSchedule_)
        ocrSchedule_->cancel();
    ocrSchedule_.reset();
}

} // namespace vimo
