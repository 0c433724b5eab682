#pragma once

#include "BelorUpdater/Backend/UpdaterControlling.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vimo {

// The seam between the update service and a software-update framework: the framework's standard updater
// controller, and the updater-delegate callbacks through which it reports. A framework may call its delegate on
// any thread.

// The error domain of the framework's own errors, and the codes the service tells apart.
inline QString updateFrameworkErrorDomain() {
    return QStringLiteral("BelorUpdater.UpdateFramework");
}
namespace UpdateFrameworkErrorCode {
constexpr qint64 installationRejected = 7;
constexpr qint64 signatureInvalid = 9;
constexpr qint64 insufficientPrivileges = 11;
constexpr qint64 downloadFailed = 2001;
} // namespace UpdateFrameworkErrorCode

struct UpdateFrameworkError {
    QString domain;
    qint64 code = 0;
    QString localizedDescription;
};

// One entry of the update feed.
struct UpdateFrameworkItem {
    QString displayVersion;
    std::optional<double> phasedRolloutInterval; // seconds; present when the update is rolled out in phases
};

// What the user chose in the framework's update dialog. Other values may arrive too.
enum class UpdateFrameworkChoice : int { skip = 0, install = 1, dismiss = 2 };

class UpdateFrameworkDelegate {
public:
    virtual ~UpdateFrameworkDelegate() = default;

    virtual QString feedURLString() const = 0;
    virtual void willScheduleUpdateCheck(double delay) = 0;
    virtual void didNotFindUpdate() = 0;
    virtual void didFindValidUpdate(const UpdateFrameworkItem& item) = 0;
    virtual void willDownloadUpdate(const UpdateFrameworkItem& item) = 0;
    virtual void didDownloadUpdate(const UpdateFrameworkItem& item) = 0;
    // True asks the framework to hold the installation for the delegate; false lets it install on quit.
    virtual bool willInstallUpdateOnQuit(const UpdateFrameworkItem& item) = 0;
    virtual void userDidMakeChoice(UpdateFrameworkChoice choice, const UpdateFrameworkItem& item) = 0;
    virtual void didAbortWithError(const UpdateFrameworkError& error) = 0;
};

// The framework's standard updater controller. Made configured but not started; called from one thread.
class UpdateFramework : public UpdaterSwitches {
public:
    // The error when the updater cannot start.
    virtual std::optional<UpdateFrameworkError> startUpdater() = 0;
};

// Makes the controller with its updater delegate, which outlives it.
using UpdateFrameworkFactory = std::function<std::unique_ptr<UpdateFramework>(UpdateFrameworkDelegate& delegate)>;

} // namespace vimo
