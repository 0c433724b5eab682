#pragma once

#include "Core/XdgPaths.h"
#include "Platform/Linux/DesktopEntries.h"
#include "Protocols/AppServices.h"

#include <QStringList>
#include <optional>

namespace vimo {

// Whether an application has a shown desktop entry, and its name there. An identifier stands for every desktop
// id AppIdentity counts as the same application (a preset's packagings, say), tried in AppIdentity's order; the
// first one installed answers. Looks up the few files an id can be read from, so it is cheap enough for the GUI
// thread and sees installs and removals at once.
struct WorkspaceAppInstallChecker final : public AppInstallChecking {
    QStringList dataDirs = xdg::dataDirs();
    QString locale = DesktopEntries::messagesLocale();
    QStringList currentDesktops = DesktopEntries::currentDesktops();

    bool isInstalled(const QString& bundleID) const override { return installedEntry(bundleID).has_value(); }
    std::optional<QString> displayName(const QString& bundleID) const override;
    QSet<QString> installedBundleIDs(const QList<QString>& bundleIDs) const override;

    // The shown entry the application is installed as.
    std::optional<DesktopEntry> installedEntry(const QString& bundleID) const;
};

} // namespace vimo
