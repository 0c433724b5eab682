#include "Engine/Capture/PasteboardWatcher.h"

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
    if (idleSeconds >= 600)
        return 2.0;
    if (idleSeconds >= 60)
        return 1.0;
    return 0.25;
}

PasteboardWatcher::PasteboardWatcher(PasteboardAccessing& pasteboard, Clock& clock, const IdleTimeProviding& idle,
                                     const SettingsReading& settings, Handler handler, QObject* parent)
    : QObject(parent), pasteboard_(pasteboard), clock_(clock), idle_(idle), settings_(settings),
      handler_(std::move(handler)), lastChangeCount(pasteboard.changeCount()) {}

void PasteboardWatcher::start() {
    if (running_)
        return;
    running_ = true;
    lastChangeCount = pasteboard_.changeCount();
    scheduleNext();
}

void PasteboardWatcher::stop() {
    running_ = false;
    ++generation_;
    timer_.cancel();
}

void PasteboardWatcher::scheduleNext() {
    if (!running_)
        return;
    const double seconds =
        AdaptivePollScheduler::interval(settings_.snapshot().pollingMode, idle_.secondsSinceLastInput());
    QPointer<PasteboardWatcher> self(this);
    timer_ = clock_.schedule(seconds, this, [self] {
        if (self)
            self->tick();
    });
}

void PasteboardWatcher::tick() {
    if (!running_)
        return;
    // The adapter keeps the count up to date from XFixes events, so an unchanged clipboard costs no round trip.
    const qint64 count = pasteboard_.changeCount();
    if (count == lastChangeCount || isPaused) {
        lastChangeCount = count;
        scheduleNext();
        return;
    }
    lastChangeCount = count;
    const quint64 generation = generation_;
    QPointer<PasteboardWatcher> self(this);
    handler_(count, [self, generation] {
        if (self && self->generation_ == generation)
            self->scheduleNext();
    });
}

} // namespace vimo
