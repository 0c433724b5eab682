/*
 * Loads the desktop entries afresh for each non-empty id, tries the id itself, then its aliases in
 * order, and returns the name of the first entry found.
 */
#include "Platform/Linux/SystemAppNameResolver.h"

#include "Platform/AppIdAliases.h"
#include "Platform/Linux/DesktopEntries.h"

namespace vimo {

std::optional<QString> SystemAppNameResolver::name(const QString& bundleID, const QStringList& dataDirs) {
    if (bundleID.isEmpty())
        return std::nullopt;
    const DesktopEntries entries = DesktopEntries::load(dataDirs);
    if (auto e = entries.entry(bundleID))
        return e->name;
    for (const QString& alias : AppIdAliases::desktopIDs(bundleID))
        if (auto e = entries.entry(alias))
            return e->name;
    return std::nullopt;
}

} // namespace vimo
