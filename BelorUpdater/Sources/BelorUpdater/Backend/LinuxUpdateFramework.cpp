/*
 * Startup here only sets a flag and writes a log line, once however often it is called, and a
 * user's check is answered with an error before checkForUpdates() returns.
 */
#include "BelorUpdater/Backend/LinuxUpdateFramework.h"

#include "BelorUpdater/Backend/UpdaterLogging.h"

namespace vimo {

LinuxUpdateFramework::LinuxUpdateFramework(UpdateFrameworkDelegate& delegate) : delegate_(delegate) {}

UpdateFrameworkFactory LinuxUpdateFramework::factory() {
    return [](UpdateFrameworkDelegate& delegate) { return std::make_unique<LinuxUpdateFramework>(delegate); };
}

std::optional<UpdateFrameworkError> LinuxUpdateFramework::startUpdater() {
    if (!started_) {
        started_ = true;
        qCInfo(lcUpdater, "Updater started without an update source: updates come from the package manager");
    }
    return std::nullopt;
}

void LinuxUpdateFramework::checkForUpdates() {
    // Code 1 is none of those the bridge tells apart, so this ends as UpdaterError::unknown with
    // the text given here.
    delegate_.didAbortWithError(
        {updateFrameworkErrorDomain(), kNoUpdateSourceCode, QStringLiteral("No update framework on this system")});
}

} // namespace vimo
