#pragma once

#include "BelorUpdater/Backend/UpdateFramework.h"

namespace vimo {

// The update framework of Linux builds. The program's files belong to the package manager or to the build, so
// nothing here fetches a feed, downloads or installs: the switches are kept and the updater starts, but no check
// ever runs, and a check the user asks for fails with "No update framework on this system".
class LinuxUpdateFramework final : public UpdateFramework {
public:
    static constexpr qint64 kNoUpdateSourceCode = 1;

    explicit LinuxUpdateFramework(UpdateFrameworkDelegate& delegate);

    static UpdateFrameworkFactory factory();

    std::optional<UpdateFrameworkError> startUpdater() override;
    bool automaticallyChecksForUpdates() const override { return automaticallyChecks_; }
    void setAutomaticallyChecksForUpdates(bool value) override { automaticallyChecks_ = value; }
    bool automaticallyDownloadsUpdates() const override { return automaticallyDownloads_; }
    void setAutomaticallyDownloadsUpdates(bool value) override { automaticallyDownloads_ = value; }
    double updateCheckInterval() const override { return checkInterval_; }
    void setUpdateCheckInterval(double seconds) override { checkInterval_ = seconds; }
    void checkForUpdates() override;
    void checkForUpdatesInBackground() override {}

    bool isStarted() const { return started_; }

private:
    UpdateFrameworkDelegate& delegate_;
    bool automaticallyChecks_ = false;
    bool automaticallyDownloads_ = false;
    double checkInterval_ = 0;
    bool started_ = false;
};

} // namespace vimo
