#pragma once

#include "BelorUpdater/Backend/StateBox.h"
#include "BelorUpdater/Public/UpdaterService.h"

#include <functional>

namespace vimo {

// The service of builds that are not team-signed: it only notes when a check was asked for. simulate() drives its
// state and stream from outside; nothing in the program calls it.
class StubUpdaterService final : public UpdaterService {
public:
    using DateSource = std::function<QDateTime()>;

    StubUpdaterService();
    explicit StubUpdaterService(DateSource now);
    ~StubUpdaterService() override; // ends the stream

    StubUpdaterService(const StubUpdaterService&) = delete;
    StubUpdaterService& operator=(const StubUpdaterService&) = delete;

    UpdaterState state() const override { return box_.current; }
    bool automaticallyChecks() const override { return automaticallyChecks_; }
    void setAutomaticallyChecks(bool value) override { automaticallyChecks_ = value; }
    bool includePrereleases() const override { return false; }
    void setIncludePrereleases(bool) override {}
    std::optional<QDateTime> lastCheckedAt() const override { return lastCheckedAt_; }
    void start() override {}
    void checkForUpdates() override;
    void checkForUpdatesInBackground() override;
    std::shared_ptr<UpdaterEventStream> events() const override { return events_; }

    void simulate(const UpdaterEvent& event);

private:
    bool automaticallyChecks_ = true;
    std::optional<QDateTime> lastCheckedAt_;
    std::shared_ptr<UpdaterEventStream> events_;
    StateBox box_;
    DateSource now_;
};

} // namespace vimo
