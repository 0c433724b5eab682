#pragma once

#include "BelorUpdater/Public/UpdaterEventStream.h"
#include "BelorUpdater/Public/UpdaterState.h"

#include <QDateTime>
#include <memory>
#include <optional>

namespace vimo {

// The one interface behind which an update mechanism checks a feed, downloads and installs. Main thread only.
class UpdaterService {
public:
    virtual ~UpdaterService() = default;

    virtual UpdaterState state() const = 0;
    virtual bool automaticallyChecks() const = 0;
    virtual void setAutomaticallyChecks(bool value) = 0;
    virtual bool includePrereleases() const = 0;
    virtual void setIncludePrereleases(bool value) = 0;
    // When a check was last asked for in this process; never persisted.
    virtual std::optional<QDateTime> lastCheckedAt() const = 0;
    virtual void start() = 0;
    virtual void checkForUpdates() = 0;
    virtual void checkForUpdatesInBackground() = 0;
    // The one stream made with the service; every call returns the same one.
    virtual std::shared_ptr<UpdaterEventStream> events() const = 0;
};

} // namespace vimo
