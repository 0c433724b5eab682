#pragma once

#include "Core/XdgPaths.h"
#include "Platform/Linux/DesktopEntries.h"
#include "Protocols/AppServices.h"

#include <QSet>
#include <QStringList>
#include <functional>

namespace vimo {

// The installed applications of the XDG data dirs for the settings window's application choosers: every shown
// Application entry (see DesktopEntries), by desktop-file id, under its name in the message locale. An application
// counts as running when a running process's executable has the file name of its Exec or TryExec program. The
// fields are read when a scan starts; each scan reads the folders and the processes again.
struct AppListProvider final : public AppListing {
    QStringList roots = defaultRoots(); // data dirs, each read at <root>/applications, the first one winning
    // The file names of the running processes' executables; called on the scanning thread.
    std::function<QSet<QString>()> runningExecutables = systemRunningExecutables;
    QString locale = DesktopEntries::messagesLocale();
    QStringList currentDesktops = DesktopEntries::currentDesktops();

    static QStringList defaultRoots() { return xdg::dataDirs(); }
    static QSet<QString> systemRunningExecutables();

    // Scans on the global thread pool; called on `context`'s thread.
    void installedApps(QObject* context, std::function<void(QList<InstalledApp>)> completion) override;
    // The scan itself, on the calling thread: sorted by name (localized, ignoring case).
    QList<InstalledApp> scan() const;
};

} // namespace vimo
