#pragma once

#include "BelorUpdater/Backend/UpdateFramework.h"
#include "BelorUpdater/Backend/UpdaterControlling.h"
#include "BelorUpdater/Backend/UpdaterDelegateBridge.h"

#include <QUrl>
#include <memory>

namespace vimo {

// Owns the framework's updater controller and is its delegate: the service's calls go down to the framework, and
// each of the framework's callbacks comes back as at most one event through the bridge.
class UpdaterControllerAdapter final : public UpdaterControlling, public UpdateFrameworkDelegate {
public:
    // Over the system's framework (on Linux, LinuxUpdateFramework).
    UpdaterControllerAdapter(QUrl feedURL, std::shared_ptr<UpdaterDelegateBridge> bridge);
    UpdaterControllerAdapter(QUrl feedURL, std::shared_ptr<UpdaterDelegateBridge> bridge,
                             const UpdateFrameworkFactory& makeFramework);
    ~UpdaterControllerAdapter() override;

    UpdaterControllerAdapter(const UpdaterControllerAdapter&) = delete;
    UpdaterControllerAdapter& operator=(const UpdaterControllerAdapter&) = delete;

    bool automaticallyChecksForUpdates() const override { return controller_->automaticallyChecksForUpdates(); }
    void setAutomaticallyChecksForUpdates(bool value) override { controller_->setAutomaticallyChecksForUpdates(value); }
    bool automaticallyDownloadsUpdates() const override { return controller_->automaticallyDownloadsUpdates(); }
    void setAutomaticallyDownloadsUpdates(bool value) override { controller_->setAutomaticallyDownloadsUpdates(value); }
    double updateCheckInterval() const override { return controller_->updateCheckInterval(); }
    void setUpdateCheckInterval(double seconds) override { controller_->setUpdateCheckInterval(seconds); }
    void startUpdater() override;
    void checkForUpdates() override { controller_->checkForUpdates(); }
    void checkForUpdatesInBackground() override { controller_->checkForUpdatesInBackground(); }

    QString feedURLString() const override;
    void willScheduleUpdateCheck(double delay) override;
    void didNotFindUpdate() override;
    void didFindValidUpdate(const UpdateFrameworkItem& item) override;
    void willDownloadUpdate(const UpdateFrameworkItem& item) override;
    void didDownloadUpdate(const UpdateFrameworkItem& item) override;
    bool willInstallUpdateOnQuit(const UpdateFrameworkItem& item) override;
    void userDidMakeChoice(UpdateFrameworkChoice choice, const UpdateFrameworkItem& item) override;
    void didAbortWithError(const UpdateFrameworkError& error) override;

private:
    QUrl feedURL_;
    std::shared_ptr<UpdaterDelegateBridge> bridge_;
    // Last, so that it goes first: a framework may still report while it shuts down.
    std::unique_ptr<UpdateFramework> controller_;
};

} // namespace vimo
