/*
 * Answers its questions through installedEntry, which tries the equivalent ids in order and passes
 * over an entry that is hidden on the current desktops, giving the next id its turn.
 */
#include "Platform/Linux/WorkspaceAppInstallChecker.h"

#include "Platform/AppIdentity.h"

namespace vimo {

std::optional<DesktopEntry> WorkspaceAppInstallChecker::installedEntry(const QString& bundleID) const {
    for (const QString& id : AppIdentity::installIDs(bundleID))
        if (std::optional<DesktopEntry> entry = DesktopEntries::find(id, dataDirs);
            entry && entry->isShown(currentDesktops))
            return entry;
    return std::nullopt;
}

std::optional<QString> WorkspaceAppInstallChecker::displayName(const QString& bundleID) const {
    if (std::optional<DesktopEntry> entry = installedEntry(bundleID))
        return entry->localizedName(locale);
    return std::nullopt;
}

// The result holds the ids as passed in, not the desktop ids they were found under; duplicates
// collapse.
QSet<QString> WorkspaceAppInstallChecker::installedBundleIDs(const QList<QString>& bundleIDs) const {
    QSet<QString> installed;
    for (const QString& id : bundleIDs)
        if (isInstalled(id))
            installed.insert(id);
    return installed;
}

} // namespace vimo
