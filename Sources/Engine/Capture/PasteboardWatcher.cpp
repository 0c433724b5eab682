#include "Engine/Capture/PasteboardWatcher.h"

#include <QMetaObject>
#include <QPointer>

namespace vimo {

double AdaptivePollScheduler::interval(PollingMode mode, double idleSeconds) {
    switch (mode) {
    case PollingMode::fast:
        return 0.25;
    case PollingMode::relaxed:
        return 1.0;
    case PollingMode::adaptive:
        break;
    }
    if (idleSeconds >= kSlowestAfterIdleSeconds)
        return 2.0;
    if (idleSeconds >= kSlowAfterIdleSeconds)
        return 1.0;
    return 0.25;
}

PasteboardWatcher::PasteboardWatcher(PasteboardAccessing& pasteboard, Clock& clock, const IdleTimeProviding& idle,
                                     const SettingsReading& settings, Handler handler, QObject* parent)
    : QObject(parent), pasteboard_(pasteboard), clock_(clock), idle_(idle), settings_(settings),
      handler_(std::move(handler)) {
    lastChangeCount = pasteboard.changeCount();
}

PasteboardWatcher::~PasteboardWatcher() {
    stop();
}

void PasteboardWatcher::start() {
    if (running_)
        return;
    running_ = true;
    lastChangeCount = pasteboard_.changeCount();
    // Told on the pasteboard's thread; one wake-up at a time is queued to ours, and it looks at every change since.
    pasteboard_.setChangeObserver([this] {
        if (!wakePosted_.exchange(true))
            QMetaObject::invokeMethod(
                this, [this] { changeSeen(); }, Qt::QueuedConnection);
    });
    scheduleNext();
}

void PasteboardWatcher::stop() {
    if (running_)
        pasteboard_.setChangeObserver({});
    running_ = false;
    ++generation_;
    handling_ = false;
    timer_.cancel();
}

double PasteboardWatcher::nextInterval() {
    const PollingMode mode = settings_.snapshot().pollingMode;
    if (mode != PollingMode::adaptive)
        return AdaptivePollScheduler::interval(mode, 0);
    // Until the user can have been idle for a minute the interval stays the fast one: no need to ask the X server.
    const double now = clock_.now();
    if (idleReading_) {
        const double bound = idleReading_->seconds + (now - idleReading_->at);
        if (bound < AdaptivePollScheduler::kSlowAfterIdleSeconds)
            return AdaptivePollScheduler::interval(mode, bound);
    }
    const double idle = idle_.secondsSinceLastInput();
    idleReading_ = IdleReading{idle, now};
    return AdaptivePollScheduler::interval(mode, idle);
}

void PasteboardWatcher::scheduleNext() {
    if (!running_ || handling_)
        return;
    timer_.cancel();
    // The poll is the safety net for changes no one tells of: it rests while the pasteboard tells of each, and takes
    // up its intervals again the moment the pasteboard says it no longer does. An idle program then sleeps.
    if (pasteboard_.announcesChanges())
        return;
    QPointer<PasteboardWatcher> self(this);
    timer_ = clock_.schedule(nextInterval(), this, [self] {
        if (self)
            self->handOn();
    });
}

void PasteboardWatcher::changeSeen() {
    wakePosted_ = false;
    if (running_ && !handling_)
        handOn();
}

void PasteboardWatcher::handOn() {
    if (!running_ || handling_)
        return;
    // The adapter keeps the count up to date from XFixes events, so an unchanged clipboard costs no round trip.
    const qint64 count = pasteboard_.changeCount();
    if (count == lastChangeCount || isPaused) {
        lastChangeCount = count;
        scheduleNext();
        return;
    }
    // Every change in turn, not only the last one: each was read when it was seen.
    const qint64 next = count > lastChangeCount ? lastChangeCount + 1 : count;
    lastChangeCount = next;
    handling_ = true;
    timer_.cancel();
    const quint64 generation = generation_;
    QPointer<PasteboardWatcher> self(this);
    // Queued: a handler that finishes at once must not recurse through a long run of changes.
    handler_(next, [self, generation] {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation] {
                if (!self || self->generation_ != generation)
                    return;
                self->handling_ = false;
                self->handOn();
            },
            Qt::QueuedConnection);
    });
}

} // namespace vimo
