/*
 * Puts clips on the clipboard and posts the paste keystroke, for single clips, timed sequences and
 * stacks that move on one clip at a time. A paste loads the stored representations, prepares them,
 * possibly on an executor, writes them, and only then posts the key; without accessibility
 * permission it stops after the write and reports a copy. Sequences and stacks share the one
 * clipboard, so a new delivery first cancels the running sequence. A generation number makes late
 * callbacks of a cancelled sequence harmless, and the clipboard's change count tells whether
 * someone else has written in between.
 */
#include "Engine/Paste/PasteService.h"

#include "Engine/Paste/PastePreparer.h"
#include "Models/PasteboardType.h"
#include "Platform/AppIdentity.h"

#include <QCoreApplication>

namespace vimo {

namespace MultiPastePlan {
// Splits the clips into steps in their given order: every image or file stands alone, and
// neighbouring other clips form one run to be merged. Text A, text B, an image and text C give
// three steps: A with B, the image, C.
QList<Step> steps(const QList<ItemWithRepresentations>& pairs) {
    QList<Step> out;
    Step run;
    for (const ItemWithRepresentations& pair : pairs) {
        if (pair.first.kind == ClipKind::image || pair.first.kind == ClipKind::file) {
            // The run collected so far has to go out before the image, or the order would be lost.
            // The exchange leaves an empty run behind for the clips that follow.
            if (!run.clips.isEmpty())
                out.append(std::exchange(run, Step{}));
            out.append(Step{true, {pair}});
        } else {
            run.clips.append(pair);
        }
    }
    if (!run.clips.isEmpty())
        out.append(run);
    return out;
}
} // namespace MultiPastePlan

namespace {
// `work` on the executor, `then` with its result back on the GUI thread while `owner` lives; both inline without
// an executor.
template <typename T>
void prepareThen(const PasteService::Executor& executor, QObject* owner, std::function<T()> work,
                 std::function<void(T)> then) {
    if (!executor) {
        then(work());
        return;
    }
    // The owner may be destroyed while the work runs, so it is held weakly and tested only once
    // the result is back on the GUI thread. If it is gone, the result is dropped and `then` is not
    // called.
    QPointer<QObject> guard(owner);
    executor([guard, work = std::move(work), then = std::move(then)] {
        T result = work();
        // Queued on the application object and not on the owner, since the owner may no longer
        // exist when the executor gets here.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, result = std::move(result), then] {
                if (guard)
                    then(result);
            },
            Qt::QueuedConnection);
    });
}
} // namespace

PasteService::PasteService(HistoryStoring& history, PasteboardAccessing& pasteboard, const PastePreparing& preparer,
                           const FrontmostAppProviding& frontmost, const AccessibilityChecking& accessibility,
                           KeyEventPosting& keyPoster, Authenticating& authenticator, const SettingsReading& settings,
                           ClipboardPreparationCache& cache, Clock& clock, QObject* parent)
    : QObject(parent), history_(history), pasteboard_(pasteboard), preparer_(preparer), frontmost_(frontmost),
      accessibility_(accessibility), keyPoster_(keyPoster), authenticator_(authenticator), settings_(settings),
      cache_(cache), clock_(clock) {}

PasteContext PasteService::context() const {
    return PasteContext{frontmost_.frontmostApp(), settings_.snapshot()};
}

// A failed read and an item without representations both give nullopt, so callers have a single
// failure case to handle.
std::optional<QList<ClipRepresentation>> PasteService::load(const ClipItem& item) const {
    try {
        QList<ClipRepresentation> reps = history_.representations(item.id);
        if (reps.isEmpty())
            return std::nullopt;
        return reps;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Writes the flavours with their markers and returns the change count, which callers compare later
// to see whether the clipboard is still theirs. Redacted content is marked transient; sensitive
// content in the clear is marked concealed. The internal marker is set in both cases.
qint64 PasteService::write(const PreparedPaste& prepared, const std::optional<PasteSource>& source,
                           bool containsFlaggedClip) {
    QList<QString> markers{PasteboardType::internalMarker()};
    bool sensitive = false;
    if (prepared.wasRedacted) {
        markers.append(PasteboardType::transient());
    } else {
        // A single clip brings its own flag through the source; a merged step has no source and
        // relies on containsFlaggedClip.
        sensitive = source ? source->item.isSensitive : containsFlaggedClip;
        if (sensitive)
            markers.append(PasteboardType::concealed());
    }
    const qint64 count = pasteboard_.write(prepared.representations, markers);

    if (sensitive && source) {
        // A secret now on the clipboard in the clear: keep its redacted version ready for a Ctrl+V of the user's
        // own into a protected application.
        const VimoSettings snapshot = settings_.snapshot();
        ClipboardPreparationCache::Entry entry;
        // Ties the entry to this very write, so it can be matched with the clipboard content it
        // describes.
        entry.changeCount = count;
        entry.isSensitive = source->item.isSensitive;
        if (source->item.isSensitive && !snapshot.protectedApps.isEmpty()) {
            // The first protected application stands for all of them: preparation looks at the
            // target only to decide whether it is protected, so the redacted result is the same
            // for each.
            const PreparedPaste redacted = preparer_.prepare(source->item, source->representations, PasteMode::standard,
                                                             PasteContext{snapshot.protectedApps.first(), snapshot});
            if (redacted.wasRedacted) {
                entry.redactedFlavours = redacted.representations;
                entry.redactedCount = redacted.redactedCount;
            }
        }
        entry.sourceBundleID = source->item.sourceBundleID;
        for (const ClipRepresentation& r : source->representations)
            entry.byteSize += r.data.size();
        cache_.store(entry);
    }
    return count;
}

// Raising the generation makes callbacks already on their way return without acting, which
// cancelling the timer alone could not do. It also forgets the finished sequence, so a repeat is
// no longer possible.
void PasteService::cancelSequence() {
    ++sequenceGeneration_;
    sequenceTimer_.cancel();
    sequenceRunning_ = false;
    repeatable_.reset();
}

void PasteService::paste(const ClipItem& item, PasteMode mode, std::function<void(PasteOutcome)> completion) {
    const std::optional<QList<ClipRepresentation>> reps = load(item);
    if (!reps) {
        completion(PasteOutcome::nothingPasted());
        return;
    }
    auto proceed = [this, item, mode, reps = *reps, completion]() {
        const PastePreparing* preparer = &preparer_;
        // The context is read here on the calling thread, before the work is handed over, and
        // after any authentication, so it names the application in front at that moment. The work
        // holds the preparer rather than the service.
        prepareThen<PreparedPaste>(
            preparationExecutor, this,
            [preparer, item, mode, reps, ctx = context()] { return preparer->prepare(item, reps, mode, ctx); },
            [this, item, reps, completion](PreparedPaste prepared) {
                if (prepared.representations.isEmpty()) {
                    completion(PasteOutcome::nothingPasted());
                    return;
                }
                finishSingle(prepared, PasteSource{item, reps}, completion);
            });
    };
    // Original mode skips redaction, so a sensitive clip bound for a protected application needs
    // the user's consent first. A refusal, or a service destroyed meanwhile, ends with nothing
    // pasted and the clipboard untouched.
    if (mode == PasteMode::original && item.isSensitive &&
        PastePreparer::isProtected(frontmost_.frontmostApp(), settings_.snapshot().protectedApps)) {
        QPointer<PasteService> self(this);
        authenticator_.authenticate(QString::fromUtf8(kAuthenticationReason),
                                    [self, proceed, completion](bool granted) {
                                        if (!self || !granted) {
                                            completion(PasteOutcome::nothingPasted());
                                            return;
                                        }
                                        proceed();
                                    });
        return;
    }
    proceed();
}

// Cancels before writing, so that a running sequence cannot paste its next step over this clip.
void PasteService::finishSingle(const PreparedPaste& prepared, const PasteSource& source,
                                std::function<void(PasteOutcome)> completion) {
    cancelSequence();
    write(prepared, source, false);
    if (!accessibility_.isTrusted()) {
        completion(PasteOutcome::copied());
        return;
    }
    const qint64 redacted = prepared.redactedCount;
    // Runs after the clipboard holds the clip and before the key is posted; it is not called when
    // the paste ends as a mere copy for lack of permission.
    if (beforeKeystroke)
        beforeKeystroke();
    // A keystroke that could not be posted leaves the clip on the clipboard: that is a copy, not a paste.
    keyPoster_.postPasteWhenReady(this, [redacted, completion](bool posted) {
        completion(posted ? PasteOutcome::pasted(redacted) : PasteOutcome::copied());
    });
}

// Prepares on the calling thread, not on the executor, because the outcome is returned directly. A
// clip that cannot be loaded or prepared leaves a running sequence alone.
PasteOutcome PasteService::copyOnly(const ClipItem& item) {
    const std::optional<QList<ClipRepresentation>> reps = load(item);
    if (!reps)
        return PasteOutcome::nothingPasted();
    const PreparedPaste prepared = preparer_.prepare(item, *reps, PasteMode::standard, context());
    if (prepared.representations.isEmpty())
        return PasteOutcome::nothingPasted();
    cancelSequence();
    write(prepared, PasteSource{item, *reps}, false);
    return PasteOutcome::copied();
}

void PasteService::pasteMultiple(const QList<ClipItem>& items, MultiPasteMode mode,
                                 std::function<void(PasteOutcome)> completion) {
    if (items.isEmpty()) {
        completion(PasteOutcome::nothingPasted());
        return;
    }
    if (mode == MultiPasteMode::stack) {
        completion(armStack(items));
        return;
    }
    QList<ItemWithRepresentations> pairs;
    // All or nothing: one clip that cannot be loaded stops the whole paste before anything is
    // written. A stack, handled above, skips such clips instead.
    for (const ClipItem& item : items) {
        const std::optional<QList<ClipRepresentation>> reps = load(item);
        if (!reps) {
            completion(PasteOutcome::nothingPasted());
            return;
        }
        pairs.append({item, *reps});
    }
    prepareThen<QList<SequencedPaste>>(
        preparationExecutor, this, [this, pairs, mode, ctx = context()] { return preparedSteps(pairs, mode, ctx); },
        [this, items, mode, completion](QList<SequencedPaste> steps) {
            if (steps.isEmpty()) {
                completion(PasteOutcome::nothingPasted());
                return;
            }
            deliver(std::move(steps), items, mode, completion);
        });
}

QList<PasteService::SequencedPaste> PasteService::preparedSteps(const QList<ItemWithRepresentations>& pairs,
                                                                MultiPasteMode mode, const PasteContext& ctx) const {
    QList<SequencedPaste> out;
    for (const MultiPastePlan::Step& step : MultiPastePlan::steps(pairs)) {
        if (step.isSingle) {
            const auto& [item, reps] = step.clips.first();
            PreparedPaste prepared = preparer_.prepare(item, reps, PasteMode::standard, ctx);
            if (!prepared.representations.isEmpty())
                out.append(SequencedPaste{prepared, PasteSource{item, reps}, false});
        } else {
            PreparedPaste prepared = preparer_.prepareMerged(step.clips, mode, ctx);
            if (prepared.representations.isEmpty())
                continue;
            // Set if a clip of the run is sensitive, even one whose text the merge left out. It
            // decides the marker only when nothing was redacted.
            bool flagged = false;
            for (const auto& clip : step.clips)
                flagged = flagged || clip.first.isSensitive;
            out.append(SequencedPaste{prepared, std::nullopt, flagged});
        }
    }
    return out;
}

// Writes and pastes the first step, then leaves the others to a timer. The completion is called
// once, after the first keystroke, but its redaction count already covers all steps: steps with 2,
// 0 and 1 give 3.
void PasteService::deliver(QList<SequencedPaste> steps, const QList<ClipItem>& items, MultiPasteMode mode,
                           std::function<void(PasteOutcome)> completion) {
    cancelSequence();
    if (steps.isEmpty()) {
        completion(PasteOutcome::nothingPasted());
        return;
    }
    qint64 redacted = 0;
    for (const SequencedPaste& s : steps)
        redacted += s.prepared.redactedCount;
    const SequencedPaste first = steps.takeFirst();
    const qint64 count = write(first.prepared, first.source, first.containsFlaggedClip);
    if (!accessibility_.isTrusted()) {
        completion(PasteOutcome::copied());
        return;
    }
    // Taken after cancelSequence has raised it, so it stands for this delivery; a later cancel
    // makes it differ.
    const quint64 generation = sequenceGeneration_;
    if (!steps.isEmpty())
        sequenceRunning_ = true;
    if (beforeKeystroke)
        beforeKeystroke();
    keyPoster_.postPasteWhenReady(
        this, [this, generation, steps, count, items, mode, redacted, completion](bool posted) {
            if (!posted) {
                // Nothing reached the target; the first step stays on the clipboard for the user to paste.
                if (generation == sequenceGeneration_)
                    sequenceRunning_ = false;
                completion(PasteOutcome::copied());
                return;
            }
            // A delivery of one step schedules nothing here and is not remembered for repeating.
            // For longer ones, the application in front now is the one the later steps must still
            // find there.
            if (!steps.isEmpty() && generation == sequenceGeneration_) {
                std::optional<AppRef> app = frontmost_.frontmostApp();
                std::optional<QString> frontmostID = app ? std::optional<QString>(app->bundleID) : std::nullopt;
                sequenceTimer_ = clock_.schedule(kSequenceStepDelay, this, [=, this] {
                    deliverNext(generation, steps, count, frontmostID, items, mode);
                });
            }
            completion(PasteOutcome::pasted(redacted));
        });
}

// Pastes one step and schedules the next. Callers make sure that `remaining` is not empty, as its
// first step is taken without a test.
void PasteService::deliverNext(quint64 generation, QList<SequencedPaste> remaining, qint64 lastCount,
                               std::optional<QString> frontmostID, QList<ClipItem> items, MultiPasteMode mode) {
    if (generation != sequenceGeneration_)
        return; // cancelled: nothing is remembered
    std::optional<AppRef> app = frontmost_.frontmostApp();
    const std::optional<QString> nowID = app ? std::optional<QString>(app->bundleID) : std::nullopt;
    const bool sameFront = frontmostID ? AppIdentity::same(nowID, *frontmostID) : !nowID;
    // Someone else wrote to the clipboard or another application came to the front, so the
    // remaining steps are given up. With no application in front at the start, there must be none
    // now either.
    if (pasteboard_.changeCount() != lastCount || !sameFront) {
        finishSequence(generation, items, mode, lastCount);
        return;
    }
    const SequencedPaste step = remaining.takeFirst();
    const qint64 count = write(step.prepared, step.source, step.containsFlaggedClip);
    keyPoster_.postPasteWhenReady(this, [=, this](bool posted) {
        if (generation != sequenceGeneration_)
            return;
        if (!posted || remaining.isEmpty()) {
            finishSequence(generation, items, mode, count);
            return;
        }
        sequenceTimer_ = clock_.schedule(kSequenceStepDelay, this, [=, this] {
            deliverNext(generation, remaining, count, frontmostID, items, mode);
        });
    });
}

// Remembers the clips with the change count of the last write, whether the sequence ran to its end
// or stopped early. The prepared steps are not kept; a repeat prepares them afresh for its own
// target.
void PasteService::finishSequence(quint64 generation, const QList<ClipItem>& items, MultiPasteMode mode,
                                  qint64 lastCount) {
    if (generation != sequenceGeneration_)
        return;
    sequenceRunning_ = false;
    repeatable_ = RepeatableSequence{items, mode, lastCount};
}

bool PasteService::repeatSequence(std::function<void(PasteOutcome)> completion) {
    // The repeat holds only while the clipboard still has the sequence's last write: remembered at
    // 42, a copy by the user that makes it 43 turns the repeat down. False means nothing was done
    // and the completion will not be called.
    if (!repeatable_ || !accessibility_.isTrusted() || pasteboard_.changeCount() != repeatable_->changeCount)
        return false;
    // Copied, because deliver cancels the old sequence and thereby resets `repeatable_` while its
    // clips are still needed.
    const RepeatableSequence remembered = *repeatable_;
    QList<ItemWithRepresentations> pairs;
    for (const ClipItem& item : remembered.items)
        if (const auto reps = load(item))
            pairs.append({item, *reps});
    QList<SequencedPaste> steps = preparedSteps(pairs, remembered.mode, context());
    if (steps.isEmpty())
        return false;
    deliver(std::move(steps), remembered.items, remembered.mode, std::move(completion));
    return true;
}

PasteOutcome PasteService::armStack(const QList<ClipItem>& items) {
    // A stack still armed is ended and its snapshot put back first, so the capture below can pick
    // up the user's clipboard and not a clip of the old stack.
    if (stack_.armed) {
        const auto snapshot = stack_.end();
        publishProgress();
        restoreSnapshot(snapshot);
    }
    cancelSequence();
    const PasteboardSnapshot snapshot = PasteboardSnapshot::capture(pasteboard_);
    stack_ = PasteStack{items, 0, !items.isEmpty(), snapshot, settings_.snapshot().stackEndBehaviour};
    auto next = nextStackPaste();
    if (!next) {
        stack_.end();
        publishProgress();
        return PasteOutcome::nothingPasted();
    }
    write(next->first, next->second, false);
    publishProgress();
    return PasteOutcome::stackArmed(items.size());
}

// Finds the next clip that can be loaded and prepared, skipping the others. `served` counts
// skipped clips too: if the second of three fails, it goes from 1 to 3. Running out of clips
// disarms the stack.
std::optional<std::pair<PreparedPaste, PasteSource>> PasteService::nextStackPaste() {
    while (stack_.armed) {
        if (stack_.served >= stack_.items.size()) {
            stack_.armed = false;
            return std::nullopt;
        }
        const ClipItem item = stack_.items[stack_.served++];
        const auto reps = load(item);
        if (!reps)
            continue;
        const PreparedPaste prepared = preparer_.prepare(item, *reps, PasteMode::standard, context());
        if (prepared.representations.isEmpty())
            continue;
        return std::make_pair(prepared, PasteSource{item, *reps});
    }
    return std::nullopt;
}

// Serves the next clip, or ends the stack when none is left. The last clip thus stays on the
// clipboard until one more advance, which brings back the snapshot.
void PasteService::advanceStack() {
    if (!stack_.armed)
        return;
    auto next = nextStackPaste();
    if (!next) {
        const auto snapshot = stack_.end();
        publishProgress();
        restoreSnapshot(snapshot);
        return;
    }
    write(next->first, next->second, false);
    publishProgress();
}

void PasteService::endStack() {
    const auto snapshot = stack_.end();
    publishProgress();
    restoreSnapshot(snapshot);
}

// For when the present clipboard content should stay: the snapshot returned by end() is dropped.
void PasteService::endStackWithoutRestoring() {
    stack_.end();
    publishProgress();
}

QMetaObject::Connection PasteService::subscribeStackProgress(QObject* context, StackProgressReceiver receiver) {
    if (!context || !receiver)
        return {};
    // The receiver gets the current progress at once, inside this call, so it needs no separate
    // first query; later changes come through the signal until `context` is destroyed.
    receiver(stackProgress_);
    return connect(this, &PasteService::stackProgressChanged, context, std::move(receiver));
}

void PasteService::restoreSnapshot(const std::optional<PasteboardSnapshot>& snapshot) {
    // A clipboard that was a password manager's concealed entry, or a transient one, is not brought back later:
    // that would put a secret on the clipboard long after its owner meant it to be gone.
    if (!snapshot || snapshot->carriesSensitiveMarker())
        return;
    snapshot->restore(pasteboard_);
}

// Has to follow every change to the stack, since subscribers learn of it only here. A disarmed
// stack is published as no progress, and an unchanged value is not sent again.
void PasteService::publishProgress() {
    std::optional<PasteStackProgress> progress;
    if (stack_.armed)
        progress = PasteStackProgress{stack_.served, qint64(stack_.items.size())};
    if (progress == stackProgress_)
        return;
    // Stored before the signal goes out, so a receiver that subscribes or compares during the emit
    // meets the new value.
    stackProgress_ = progress;
    emit stackProgressChanged(progress);
}

} // namespace vimo
