#pragma once

#include "Core/XdgPaths.h"
#include "Models/AppRef.h"
#include "Platform/ActiveApplicationSource.h"
#include "Platform/Linux/DesktopEntries.h"

#include <mutex>

namespace vimo {

// Turns the owner of an active window into an application: the program's own windows become `ownBundleID`, the
// rest the desktop entry that matches their WM_CLASS or executable. A window nothing matches is absent.
class WindowApplicationResolver {
public:
    explicit WindowApplicationResolver(QString ownBundleID, QStringList dataDirs = xdg::dataDirs(),
                                       QString procRoot = QStringLiteral("/proc"));

    std::optional<AppRef> resolve(const WindowOwner& owner);

private:
    QString ownBundleID_;
    QStringList dataDirs_;
    QString procRoot_;
    std::mutex mutex_;
    DesktopEntries entries_;
};

} // namespace vimo
