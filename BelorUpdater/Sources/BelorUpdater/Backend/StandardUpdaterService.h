#pragma once

#include "BelorUpdater/Backend/StateBox.h"
#include "BelorUpdater/Backend/UpdaterControlling.h"
#include "BelorUpdater/Backend/UpdaterDefaultsFlag.h"
#include "BelorUpdater/Backend/UpdaterDelegateBridge.h"
#include "BelorUpdater/Public/UpdaterConfiguration.h"
#include "BelorUpdater/Public/UpdaterDefaults.h"
#include "BelorUpdater/Public/UpdaterService.h"

#include <functional>
#include <memory>

namespace vimo {

class ServiceThreadCourier;

// The update service of team-signed builds: it keeps the automatic-check choice in the defaults, configures and
// starts the update framework, forwards checks, and turns the framework's callbacks into events. Used from the
// thread that made it; the framework may report on any thread, and each report is carried over to that thread,
// in the order reported, before the state moves and the event is sent.
class StandardUpdaterService final : public UpdaterService {
public:
    using ControllerFactory =
        std::function<std::unique_ptr<UpdaterControlling>(std::shared_ptr<UpdaterDelegateBridge> bridge)>;
    using DateSource = std::function<QDateTime()>;

    // Over the system's update framework.
    StandardUpdaterService(UpdaterConfiguration configuration, std::shared_ptr<UpdaterDefaults> defaults);
    StandardUpdaterService(UpdaterConfiguration configuration, std::shared_ptr<UpdaterDefaults> defaults,
                           const ControllerFactory& controllerFactory, DateSource now = {});
    ~StandardUpdaterService() override; // ends the stream

    StandardUpdaterService(const StandardUpdaterService&) = delete;
    StandardUpdaterService& operator=(const StandardUpdaterService&) = delete;

    UpdaterState state() const override { return stateBox_->current; }
    // False when nothing is stored, and when the stored value cannot be read (logged once).
    bool automaticallyChecks() const override { return choice_.read(); }
    // Stores the choice, then switches the framework; when the store fails, the framework keeps its switch.
    void setAutomaticallyChecks(bool value) override;
    bool includePrereleases() const override { return false; }
    void setIncludePrereleases(bool) override {}
    std::optional<QDateTime> lastCheckedAt() const override { return lastCheckedAt_; }
    void start() override;
    void checkForUpdates() override;
    void checkForUpdatesInBackground() override;
    std::shared_ptr<UpdaterEventStream> events() const override { return events_; }

    const UpdaterConfiguration& configuration() const { return configuration_; }

private:
    std::optional<QDateTime> lastCheckedAt_;
    std::shared_ptr<UpdaterEventStream> events_;
    UpdaterConfiguration configuration_;
    std::shared_ptr<UpdaterDefaults> defaults_;
    UpdaterDefaultsFlag choice_;
    std::shared_ptr<StateBox> stateBox_;
    std::shared_ptr<ServiceThreadCourier> courier_;
    std::shared_ptr<UpdaterDelegateBridge> bridge_;
    DateSource now_;
    // Last, so that it goes first, while everything it reports into is still there.
    std::unique_ptr<UpdaterControlling> controller_;
};

} // namespace vimo
