/*
 * Buffers events and hands them to one listener on a later turn of its context's event loop.
 * Sending, finishing and listening each change the state and then call scheduleDrain(), which
 * keeps at most one drain() queued.
 */
#include "BelorUpdater/Public/UpdaterEventStream.h"

#include <QMetaObject>

namespace vimo {

void UpdaterEventStream::yield(const UpdaterEvent& event) {
    if (finished_)
        return;
    buffer_.append(event);
    scheduleDrain();
}

void UpdaterEventStream::finish() {
    if (finished_)
        return;
    finished_ = true;
    scheduleDrain();
}

void UpdaterEventStream::listen(QObject* context, OnEvent onEvent, OnEnd onEnd) {
    context_ = context;
    hasListener_ = context != nullptr;
    onEvent_ = std::move(onEvent);
    onEnd_ = std::move(onEnd);
    scheduleDrain();
}

void UpdaterEventStream::scheduleDrain() {
    // Without a live context nothing is queued; the events wait in buffer_ for a later listen().
    if (!hasListener_ || !context_ || drainScheduled_)
        return;
    drainScheduled_ = true;
    // The queued call keeps the stream alive, so events sent just before the service goes away still arrive.
    QMetaObject::invokeMethod(
        context_.data(),
        [self = shared_from_this()] {
            // Cleared before draining, so an event sent from inside a listener can queue a drain
            // of its own.
            self->drainScheduled_ = false;
            self->drain();
        },
        Qt::QueuedConnection);
}

void UpdaterEventStream::drain() {
    while (!buffer_.isEmpty() && hasListener_ && context_) {
        const UpdaterEvent event = buffer_.takeFirst();
        if (onEvent_)
            onEvent_(event);
    }
    if (finished_ && buffer_.isEmpty() && !endDelivered_ && hasListener_ && context_) {
        endDelivered_ = true;
        if (onEnd_)
            onEnd_();
    }
}

} // namespace vimo
