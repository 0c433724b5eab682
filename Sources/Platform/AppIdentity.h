#pragma once

#include "Models/AppRef.h"
#include "Platform/AppIdAliases.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace vimo {

// The one answer to "is this the same application", for every list, rule and source check in the program. Lists
// and rules keep the identifiers they were given (a preset's macOS identifier, or a desktop id the user picked),
// while the frontmost tracker and the source marker report whatever the running copy is known by; the alias
// table joins the two. Identifiers outside the table compare exactly, like desktop ids.
namespace AppIdentity {

// What every name of one application comes down to: its preset identifier when the alias table knows it.
inline QString canonical(const QString& id) {
    const QString preset = AppIdAliases::presetID(id);
    return preset.isEmpty() ? id : preset;
}

// An empty identifier names no application, not even itself.
inline bool same(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a == b || canonical(a) == canonical(b);
}

// Every identifier under which the application `id` names may be installed, `id` first, then its desktop ids in
// alias-table order and its preset identifier: exactly the identifiers same() pairs with `id`.
inline QStringList installIDs(const QString& id) {
    if (id.isEmpty())
        return {};
    QStringList ids{id};
    const QString preset = canonical(id);
    for (const QString& alias : AppIdAliases::desktopIDs(preset))
        if (!ids.contains(alias))
            ids.append(alias);
    if (!ids.contains(preset))
        ids.append(preset);
    return ids;
}

inline bool same(const std::optional<QString>& a, const QString& b) {
    return a && same(*a, b);
}

// Whether `apps` (a protected, ignored or AI list, say) holds the application `id` names.
inline bool listed(const QList<AppRef>& apps, const QString& id) {
    return std::any_of(apps.begin(), apps.end(), [&](const AppRef& app) { return same(app.bundleID, id); });
}

inline bool listed(const QList<AppRef>& apps, const std::optional<AppRef>& app) {
    return app && listed(apps, app->bundleID);
}

} // namespace AppIdentity
} // namespace vimo
