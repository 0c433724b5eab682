/*
 * Sits between the service and the framework: switches and checks are passed down, and callbacks
 * are turned into events for the bridge on the thread they arrive on. The framework is made with
 * this object as its delegate, and its errors, whether returned from startup or reported later,
 * take the same way through sendFailure().
 */
#include "BelorUpdater/Backend/UpdaterControllerAdapter.h"

#include "BelorUpdater/Backend/LinuxUpdateFramework.h"

namespace vimo {

UpdaterControllerAdapter::UpdaterControllerAdapter(QUrl feedURL, std::shared_ptr<UpdaterDelegateBridge> bridge)
    : UpdaterControllerAdapter(std::move(feedURL), std::move(bridge), LinuxUpdateFramework::factory()) {}

UpdaterControllerAdapter::UpdaterControllerAdapter(QUrl feedURL, std::shared_ptr<UpdaterDelegateBridge> bridge,
                                                   const UpdateFrameworkFactory& makeFramework)
    : feedURL_(std::move(feedURL)), bridge_(std::move(bridge)) {
    // Made in the body, once the feed address and the bridge are set, since the framework receives
    // this object and may call back from then on.
    controller_ = makeFramework(*this);
}

UpdaterControllerAdapter::~UpdaterControllerAdapter() = default;

void UpdaterControllerAdapter::startUpdater() {
    if (const std::optional<UpdateFrameworkError> error = controller_->startUpdater())
        bridge_->sendFailure(error->domain, error->code, error->localizedDescription);
}

QString UpdaterControllerAdapter::feedURLString() const {
    return feedURL_.toString(QUrl::FullyEncoded);
}

void UpdaterControllerAdapter::willScheduleUpdateCheck(double) {
    // The delay is ignored: the state reads as checking from the moment the check is scheduled.
    bridge_->send(UpdaterEvent::checkStarted());
}

void UpdaterControllerAdapter::didNotFindUpdate() {
    bridge_->send(UpdaterEvent::checkFinishedNoUpdate());
}

void UpdaterControllerAdapter::didFindValidUpdate(const UpdateFrameworkItem& item) {
    bridge_->send(UpdaterEvent::updateFound(item.displayVersion, item.phasedRolloutInterval.has_value()));
}

void UpdaterControllerAdapter::willDownloadUpdate(const UpdateFrameworkItem&) {
    // No callback here reports progress, so the state stays at downloading(0) until the download
    // is done or fails.
    bridge_->send(UpdaterEvent::downloadStarted(std::nullopt));
}

void UpdaterControllerAdapter::didDownloadUpdate(const UpdateFrameworkItem& item) {
    bridge_->send(UpdaterEvent::readyToInstall(item.displayVersion));
}

bool UpdaterControllerAdapter::willInstallUpdateOnQuit(const UpdateFrameworkItem& item) {
    bridge_->send(UpdaterEvent::willInstallOnQuit(item.displayVersion));
    // The framework keeps the installation and carries it out on quit; the event only announces
    // it.
    return false;
}

void UpdaterControllerAdapter::userDidMakeChoice(UpdateFrameworkChoice choice, const UpdateFrameworkItem& item) {
    switch (choice) {
    case UpdateFrameworkChoice::skip:
        bridge_->send(UpdaterEvent::userSkipped(item.displayVersion));
        break;
    case UpdateFrameworkChoice::dismiss:
        bridge_->send(UpdaterEvent::userDeferred());
        break;
    // A choice to install sends nothing, nor does a value outside the enum.
    default:
        break;
    }
}

void UpdaterControllerAdapter::didAbortWithError(const UpdateFrameworkError& error) {
    bridge_->sendFailure(error.domain, error.code, error.localizedDescription);
}

} // namespace vimo
