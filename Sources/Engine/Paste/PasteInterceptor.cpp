#include "Engine/Paste/PasteInterceptor.h"

#include "Core/Logging.h"
#include "Models/PasteboardType.h"
#include "Platform/AppIdentity.h"

#include <QPointer>

namespace vimo {

PasteInterceptor::PasteInterceptor(PasteService& service, ClipboardPreparationCache& cache,
                                   PasteboardAccessing& pasteboard, const FrontmostAppProviding& frontmost,
                                   const SecureInputChecking& secureInput, const SettingsReading& settings,
                                   KeyEventPosting& keyPoster, Clock& clock, UnpreparedClipboardGuard guard,
                                   TapFactory tapFactory, std::function<qint64()> vKeyCode, Hooks hooks,
                                   QObject* parent)
    : QObject(parent), service_(service), cache_(cache), pasteboard_(pasteboard), frontmost_(frontmost),
      secureInput_(secureInput), settings_(settings), keyPoster_(keyPoster), clock_(clock), guard_(guard),
      tapFactory_(std::move(tapFactory)), vKeyCode_(std::move(vKeyCode)), hooks_(std::move(hooks)) {
    link_->interceptor = this;
}

PasteInterceptor::~PasteInterceptor() {
    {
        std::lock_guard lock(link_->mutex);
        link_->interceptor = nullptr;
    }
    restoreTask_.cancel();
    minimumTask_.cancel();
}

bool PasteInterceptor::start() {
    if (!tap_) {
        if (!tapFactory_)
            return false;
        std::unique_ptr<KeyEventTapping> tap = tapFactory_();
        if (!tap)
            return false;
        {
            std::lock_guard lock(link_->mutex);
            tap_ = std::move(tap);
        }
        QPointer<PasteInterceptor> self(this);
        tap_->onKeyDown = [self](const InterceptedKeyEvent& event) {
            return self && self->handle(event) == Result::swallow;
        };
        tap_->onMouseDown = [self] {
            if (self)
                self->handleMouseDown();
        };
    }
    refreshHoldOnTimeout();
    return tap_->start();
}

void PasteInterceptor::stopTap() {
    std::unique_ptr<KeyEventTapping> tap;
    {
        std::lock_guard lock(link_->mutex);
        tap = std::move(tap_);
    }
    if (tap)
        tap->stop();
}

void PasteInterceptor::refreshHoldOnTimeout() {
    refreshHold(*link_);
}

std::function<void()> PasteInterceptor::holdRefresher() const {
    return [link = link_] { refreshHold(*link); };
}

void PasteInterceptor::refreshHold(TapLink& link) {
    std::lock_guard lock(link.mutex);
    PasteInterceptor* self = link.interceptor;
    if (!self || !self->tap_)
        return;
    self->tap_->setHoldOnTimeout(isProtected(self->frontmost_.frontmostApp(), self->settings_.snapshot()));
}

bool PasteInterceptor::isProtected(const std::optional<AppRef>& front, const VimoSettings& settings) {
    return AppIdentity::listed(settings.protectedApps, front);
}

bool PasteInterceptor::isLate(double decisionStartedAt) const {
    return clock_.now() - decisionStartedAt > double(kDecisionBudgetMs) / 1000.0;
}

bool PasteInterceptor::isCommandV(const InterceptedKeyEvent& event) const {
    if ((event.flags & EventFlags::shortcutMask) != EventFlags::command)
        return false;
    if (event.characters && !event.characters->isEmpty())
        return event.characters->toLower() == QLatin1String("v");
    return vKeyCode_ && event.keyCode == vKeyCode_();
}

PasteInterceptor::Result PasteInterceptor::handle(const InterceptedKeyEvent& event) {
    if (event.userData == kOwnEventMarker)
        return Result::pass;
    const double decisionStartedAt = clock_.now() - (event.grabbed ? event.queuedFor : 0.0);

    const bool userAction = event.sourceProcessID == 0 ||
                            (hooks_.isRemoteKeyboardProcess && hooks_.isRemoteKeyboardProcess(event.sourceProcessID));
    const qint64 countAtPress = pasteboard_.changeCount();
    const bool unchangedSinceUserAction = changeCountAtLastUserAction_ && *changeCountAtLastUserAction_ == countAtPress;
    if (userAction)
        changeCountAtLastUserAction_ = countAtPress;

    if (pending_) {
        if (pending_->minimumElapsed)
            restorePendingClipboard();
        else
            pending_->restoreRequested = true;
    }
    // A second Ctrl+V while a swap is pending pastes the swapped clip only if it goes at once: a paste of ours
    // could land after the restore.
    if (!isCommandV(event) || pending_)
        return passUnlessLate(event, decisionStartedAt, false);

    if (!userAction && pasteboard_.types().contains(PasteboardType::concealed()) && !unchangedSinceUserAction)
        return passUnlessLate(event, decisionStartedAt, true);

    if (auto repeated = repeatSequence(event))
        return *repeated;

    const VimoSettings settings = settings_.snapshot();
    const std::optional<AppRef> front = frontmost_.frontmostApp();
    const bool frontProtected = isProtected(front, settings);
    const bool secureInput = secureInput_.isSecureInputEnabled();

    // Read again: a restore above has written the saved clipboard back and moved its entry to the new count.
    const qint64 count = pasteboard_.changeCount();
    std::optional<ClipboardPreparationCache::Entry> entry = cache_.entry(count);
    if (!entry && !secureInput && frontProtected) {
        entry = guard_.entry(pasteboard_, count, settings.detectPasswordsByContext);
        if (entry)
            cache_.store(*entry);
    }

    Decision decision;
    const bool stackArmed = service_.isStackArmed();
    if (secureInput) {
        decision.action = Action::pass;
    } else if (frontProtected && entry && entry->isSensitive && entry->redactedFlavours) {
        decision = {Action::swapRedacted, stackArmed && !event.isRepeat};
    } else if (stackArmed && !event.isRepeat) {
        decision.action = Action::passAndAdvanceStack;
    } else if (!settings.cleanOnSystemPaste || !entry || !entry->cleanedFlavours) {
        decision.action = Action::pass;
    } else if (front && AppIdentity::same(entry->sourceBundleID, front->bundleID)) {
        decision.action = Action::pass;
    } else if (entry->byteSize > kLargestCleanedSwap) {
        decision.action = Action::pass;
    } else {
        decision.action = Action::swapCleaned;
    }
    if (event.grabbed && isLate(decisionStartedAt)) {
        // In a protected application the tap holds a late press back instead of letting it through with whatever
        // is on the clipboard; whether it already has or not, the press is ours to carry out.
        if (frontProtected)
            return performLate(decision, entry, clock_.now() - decisionStartedAt);
        // Elsewhere the tap lets a press go unchanged once its watchdog fires; a swap decided after that would make
        // the target paste twice. A decision that took nearly that long passes too (a slow clipboard owner is the
        // usual cause).
        if (decision.action == Action::swapCleaned || decision.action == Action::swapRedacted)
            decision = Decision{};
    }
    return perform(decision, entry);
}

PasteInterceptor::Result PasteInterceptor::passUnlessLate(const InterceptedKeyEvent& event, double decisionStartedAt,
                                                          bool mayPaste) {
    if (!event.grabbed || !isLate(decisionStartedAt) || !isProtected(frontmost_.frontmostApp(), settings_.snapshot()))
        return Result::pass;
    if (mayPaste)
        return performLate(Decision{}, std::nullopt, clock_.now() - decisionStartedAt);
    qCWarning(lcPaste, "Ctrl+V into a protected application was decided late; the press was dropped");
    return Result::swallow;
}

PasteInterceptor::Result PasteInterceptor::performLate(Decision decision,
                                                       const std::optional<ClipboardPreparationCache::Entry>& entry,
                                                       double elapsed) {
    if (elapsed > kLatestOwnPaste) {
        qCWarning(lcPaste, "Ctrl+V into a protected application was decided after %lld ms; the press was dropped",
                  qint64(elapsed * 1000));
        return Result::swallow;
    }
    // A swap posts its own Ctrl+V already.
    if ((decision.action == Action::swapCleaned || decision.action == Action::swapRedacted) &&
        perform(decision, entry) == Result::swallow)
        return Result::swallow;
    postOwnPaste(decision.action == Action::passAndAdvanceStack);
    return Result::swallow;
}

std::optional<PasteInterceptor::Result> PasteInterceptor::repeatSequence(const InterceptedKeyEvent& event) {
    if (secureInput_.isSecureInputEnabled() || (hooks_.isOwnWindowKey && hooks_.isOwnWindowKey()))
        return std::nullopt;
    if (service_.isSequenceRunning())
        return Result::swallow;
    if (service_.hasRepeatableSequence() && service_.accessibility().isTrusted() &&
        service_.repeatableChangeCount() == pasteboard_.changeCount()) {
        if (event.isRepeat)
            return Result::swallow;
        QPointer<PasteInterceptor> self(this);
        const bool started = service_.repeatSequence([self](PasteOutcome outcome) {
            if (self && outcome.kind == PasteOutcome::Kind::pasted && outcome.count > 0 && self->hooks_.onRedacted)
                self->hooks_.onRedacted(outcome.count);
        });
        if (started)
            return Result::swallow;
        return std::nullopt;
    }
    return std::nullopt;
}

PasteInterceptor::Result PasteInterceptor::perform(Decision decision,
                                                   const std::optional<ClipboardPreparationCache::Entry>& entry) {
    switch (decision.action) {
    case Action::pass:
        return Result::pass;
    case Action::passAndAdvanceStack:
        scheduleStackAdvance();
        return Result::pass;
    case Action::swapRedacted:
        if (!entry || !entry->redactedFlavours)
            return Result::pass;
        swap(*entry->redactedFlavours, {PasteboardType::internalMarker(), PasteboardType::transient()}, kRestoreDelay,
             decision.advanceStack);
        if (hooks_.onRedacted)
            hooks_.onRedacted(entry->redactedCount);
        return Result::swallow;
    case Action::swapCleaned: {
        if (!entry || !entry->cleanedFlavours)
            return Result::pass;
        QList<QString> markers{PasteboardType::internalMarker()};
        if (entry->isSensitive)
            markers.append(PasteboardType::concealed());
        swap(*entry->cleanedFlavours, markers, kRestoreDelay, false);
        return Result::swallow;
    }
    }
    return Result::pass;
}

void PasteInterceptor::swap(const QList<ClipRepresentation>& flavours, const QList<QString>& markers,
                            double restoreAfter, bool advanceStack) {
    const qint64 before = pasteboard_.changeCount();
    PasteboardSnapshot snapshot = PasteboardSnapshot::capture(pasteboard_);
    const qint64 written = pasteboard_.write(flavours, markers);
    pending_ = PendingRestore{std::move(snapshot), before, written, false, false, advanceStack, clock_.now()};
    postOwnPaste(false);

    QPointer<PasteInterceptor> self(this);
    minimumTask_ = clock_.schedule(kMinimumSwapTime, this, [self] {
        if (self)
            self->minimumTimeReached();
    });
    restoreTask_ = clock_.schedule(restoreAfter, this, [self] {
        if (self)
            self->restorePendingClipboard();
    });
}

void PasteInterceptor::postOwnPaste(bool advanceStack) {
    // Our own Ctrl+V goes out on the next turn of the event loop, after the tap has dropped the user's press:
    // posted from inside the decision it would race the release of the held key. A stack moves on only once the
    // target has had our key, as it would after the user's.
    QPointer<PasteInterceptor> poster(this);
    QMetaObject::invokeMethod(
        this,
        [poster, advanceStack] {
            if (!poster)
                return;
            poster->keyPoster_.postPasteWhenReady(poster, [poster, advanceStack](bool posted) {
                if (poster && posted && advanceStack)
                    poster->scheduleStackAdvance();
            });
        },
        Qt::QueuedConnection);
}

void PasteInterceptor::minimumTimeReached() {
    if (!pending_)
        return;
    // The target fetches the clipboard a few milliseconds after the key; restoring before it did would hand it
    // the original instead of the swapped content. Wait for the fetch, but never past the cap.
    const bool read = !hooks_.wasClipboardRead || hooks_.wasClipboardRead(pending_->writtenChangeCount);
    const double waited = clock_.now() - pending_->swappedAt;
    if (!read && waited < kReadWaitCap - 1e-6) {
        QPointer<PasteInterceptor> self(this);
        minimumTask_ = clock_.schedule(std::min(kReadPollInterval, kReadWaitCap - waited), this, [self] {
            if (self)
                self->minimumTimeReached();
        });
        return;
    }
    pending_->minimumElapsed = true;
    if (pending_->restoreRequested)
        restorePendingClipboard();
}

void PasteInterceptor::restorePendingClipboard() {
    restoreTask_.cancel();
    minimumTask_.cancel();
    if (!pending_)
        return;
    const PendingRestore p = std::move(*pending_);
    pending_.reset();
    if (pasteboard_.changeCount() != p.writtenChangeCount)
        return; // someone changed the clipboard after the swap: leave it, and do not advance the stack
    // A clipboard its owner marked concealed or transient is not written back: the swap's stand-in stays.
    if (!p.snapshot.carriesSensitiveMarker()) {
        if (const std::optional<qint64> restored = p.snapshot.restore(pasteboard_))
            cache_.rekey(p.originalChangeCount, *restored);
    }
    if (p.advanceStackAfterRestore)
        service_.advanceStack();
}

void PasteInterceptor::handleMouseDown() {
    changeCountAtLastUserAction_ = pasteboard_.changeCount();
    if (!pending_)
        return;
    if (pending_->minimumElapsed)
        restorePendingClipboard();
    else
        pending_->restoreRequested = true;
}

void PasteInterceptor::scheduleStackAdvance() {
    // One advance at a time: a second Ctrl+V inside the delay pastes the same clip again instead of making the
    // stack skip the next one.
    if (stackAdvancePending_)
        return;
    stackAdvancePending_ = true;
    QPointer<PasteInterceptor> self(this);
    clock_.schedule(kStackAdvanceDelay, this, [self] {
        if (!self)
            return;
        self->stackAdvancePending_ = false;
        self->service_.advanceStack();
    });
}

} // namespace vimo
