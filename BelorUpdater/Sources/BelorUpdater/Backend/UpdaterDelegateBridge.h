#pragma once

#include "BelorUpdater/Public/UpdaterEvent.h"

#include <functional>

namespace vimo {

// Carries the framework's reports to the service as events, and turns the framework's errors into UpdaterError.
// Called on whichever thread the framework reports on; the sink decides where the event is applied.
class UpdaterDelegateBridge final {
public:
    using Sink = std::function<void(const UpdaterEvent&)>;

    explicit UpdaterDelegateBridge(Sink sink) : sink(std::move(sink)) {}

    void send(const UpdaterEvent& event) const { sink(event); }
    // Sends failed(_:) with the error translated.
    void sendFailure(const QString& domain, qint64 code, const QString& description) const;

    const Sink sink;

private:
    static UpdaterError translate(const QString& domain, qint64 code, const QString& description);
};

} // namespace vimo
