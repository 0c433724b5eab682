#pragma once

namespace vimo {

// The framework's switches and checks, as the update service and the framework's controller both offer them.
class UpdaterSwitches {
public:
    virtual ~UpdaterSwitches() = default;

    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool value) = 0;
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool value) = 0;
    virtual double updateCheckInterval() const = 0;
    virtual void setUpdateCheckInterval(double seconds) = 0;
    // A check the user asked for, with the framework's own progress and result dialogs.
    virtual void checkForUpdates() = 0;
    virtual void checkForUpdatesInBackground() = 0;
};

// How the update service drives the update framework.
class UpdaterControlling : public UpdaterSwitches {
public:
    // Never throws: a failure to start is reported as an event.
    virtual void startUpdater() = 0;
};

} // namespace vimo
