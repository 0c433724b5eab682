#pragma once

#include "BelorUpdater/Public/UpdaterEvent.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace vimo {

// A stream of update events with unbounded buffering and one consumer: events sent before anyone listens are kept
// and delivered, in order, to the first listener. Delivery is queued to the listener's context, so a listener never
// runs inside the sender. When the producer finishes the stream (its service goes away), the listener is told once
// after the events already sent.
class UpdaterEventStream final : public std::enable_shared_from_this<UpdaterEventStream> {
public:
    using OnEvent = std::function<void(const UpdaterEvent&)>;
    using OnEnd = std::function<void()>;

    static std::shared_ptr<UpdaterEventStream> make() {
        return std::shared_ptr<UpdaterEventStream>(new UpdaterEventStream);
    }

    // Producer side.
    void yield(const UpdaterEvent& event);
    void finish();
    bool isFinished() const { return finished_; }

    // Consumer side. A second call replaces the listener. Nothing runs once `context` is gone.
    void listen(QObject* context, OnEvent onEvent, OnEnd onEnd = {});

    qsizetype bufferedCount() const { return buffer_.size(); }

private:
    UpdaterEventStream() = default;
    void scheduleDrain();
    void drain();

    QList<UpdaterEvent> buffer_;
    bool finished_ = false;
    bool endDelivered_ = false;
    bool drainScheduled_ = false;
    QPointer<QObject> context_;
    bool hasListener_ = false;
    OnEvent onEvent_;
    OnEnd onEnd_;
};

} // namespace vimo
