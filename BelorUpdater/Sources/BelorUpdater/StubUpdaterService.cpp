/*
 * Records when a check was asked for without checking anything, and passes simulated events to the
 * state and the stream.
 */
#include "BelorUpdater/StubUpdaterService.h"

namespace vimo {

StubUpdaterService::StubUpdaterService() : StubUpdaterService([] { return QDateTime::currentDateTimeUtc(); }) {}

StubUpdaterService::StubUpdaterService(DateSource now) : events_(UpdaterEventStream::make()), now_(std::move(now)) {}

StubUpdaterService::~StubUpdaterService() {
    events_->finish();
}

void StubUpdaterService::checkForUpdates() {
    lastCheckedAt_ = now_();
}

void StubUpdaterService::checkForUpdatesInBackground() {
    lastCheckedAt_ = now_();
}

void StubUpdaterService::simulate(const UpdaterEvent& event) {
    // The state takes the event before the stream does, so a listener never hears of it first.
    box_.apply(event);
    events_->yield(event);
}

} // namespace vimo
