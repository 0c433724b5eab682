/*
 * Looks up an application's icon through its installed desktop entry and remembers each answer,
 * null icons included, so that a repeated request is answered from the map alone.
 */
#include "Platform/Linux/DesktopAppIcons.h"

#include <QDir>
#include <QFileInfo>

namespace vimo {

QIcon DesktopAppIcons::icon(const QString& bundleID) {
    if (const auto cached = icons_.constFind(bundleID); cached != icons_.constEnd())
        return *cached;
    QIcon icon;
    if (const std::optional<DesktopEntry> entry = checker_.installedEntry(bundleID); entry && !entry->icon.isEmpty()) {
        if (QDir::isAbsolutePath(entry->icon))
            icon = QFileInfo(entry->icon).isFile() ? QIcon(entry->icon) : QIcon();
        else
            icon = QIcon::fromTheme(entry->icon);
    }
    icons_.insert(bundleID, icon);
    return icon;
}

} // namespace vimo
