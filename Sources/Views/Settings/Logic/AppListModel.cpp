/*
 * Edits one application list of the settings record, picked by a pointer to member, so the same
 * code serves several lists. Reads narrow the stored list to installed applications; apply()
 * merges the picker's ticks into that visible part and writes it back around the hidden entries.
 * The list work sits in static functions that depend on their arguments alone, while the model
 * itself keeps only the catalog that loadCatalog() fills.
 */
#include "Views/Settings/Logic/AppListModel.h"

#include <algorithm>

namespace vimo {

namespace {

QString withoutAppSuffix(QString name) {
    if (name.endsWith(QLatin1String(".app"), Qt::CaseSensitive))
        name.chop(4);
    return name;
}

} // namespace

AppListModel::AppListModel(SettingsStore& store, AppListing& appList, const AppInstallChecking& installed,
                           ListField list, QObject* parent)
    : QObject(parent), store_(store), appList_(appList), installed_(installed), list_(list) {
    // Direct connections pass the signals on inside the store's own emission, so a listener to
    // willChange() has run before the store continues.
    connect(&store_, &SettingsStore::willChange, this, &AppListModel::willChange, Qt::DirectConnection);
    connect(&store_, &SettingsStore::changed, this, &AppListModel::changed, Qt::DirectConnection);
}

QList<AppRef> AppListModel::stored() const {
    return store_.snapshot().*list_;
}

QList<AppRef> AppListModel::visibleApps() const {
    return visible(stored(), installed_);
}

QSet<QString> AppListModel::selection() const {
    QSet<QString> ids;
    for (const AppRef& app : visibleApps())
        ids.insert(app.bundleID);
    return ids;
}

QList<AppListModel::Entry> AppListModel::pickerEntries() const {
    return pickerEntries(catalog_, visibleApps());
}

void AppListModel::loadCatalog() {
    // Each scan remembers its number: if scans 1 and 2 are started and 2 answers first, the late
    // answer of 1 finds the counter at 2 and is dropped.
    const quint64 generation = ++catalogGeneration_;
    appList_.installedApps(this, [this, generation](QList<InstalledApp> apps) {
        if (generation != catalogGeneration_)
            return; // a newer scan was started after this one
        catalog_ = entries(apps);
        emit catalogChanged();
    });
}

void AppListModel::apply(const QSet<QString>& chosen) {
    const QList<AppRef> current = visibleApps();
    // A chosen id that neither the visible list nor the catalog holds is dropped, because there is
    // no entry to store for it.
    const QList<AppRef> next = merged(current, chosen, pickerEntries(catalog_, current));
    // Starts from the list inside the update, not from the visible copy, which lacks the hidden
    // entries.
    store_.update([&](VimoSettings& s) { s.*list_ = replacingVisible(s.*list_, next, installed_); });
}

void AppListModel::remove(const QString& bundleID) {
    store_.update([&](VimoSettings& s) {
        QList<AppRef>& apps = s.*list_;
        apps.removeIf([&](const AppRef& a) { return a.bundleID == bundleID; });
    });
}

QList<AppListModel::Entry> AppListModel::entries(const QList<InstalledApp>& apps) {
    QList<Entry> out;
    out.reserve(apps.size());
    for (const InstalledApp& a : apps)
        out.append(Entry{a.app, a.running});
    return out;
}

QList<AppRef> AppListModel::visible(const QList<AppRef>& apps, const AppInstallChecking& installed) {
    QList<AppRef> out;
    for (const AppRef& app : apps) {
        // The checker answers through the alias table, so a preset id finds its desktop entry.
        const std::optional<QString> name = installed.displayName(app.bundleID);
        if (!name)
            continue;
        // Only the name is fresh; the stored id stays, so that chips and ticks still match the
        // stored entry.
        out.append(AppRef{app.bundleID, withoutAppSuffix(*name)});
    }
    return out;
}

QList<AppListModel::Entry> AppListModel::pickerEntries(const QList<Entry>& catalog, const QList<AppRef>& current) {
    QSet<QString> seen;
    QList<Entry> out;
    // The catalog goes first, so that an application that is both installed and listed keeps its
    // running flag.
    for (const Entry& e : catalog)
        if (!seen.contains(e.app.bundleID)) {
            seen.insert(e.app.bundleID);
            out.append(e);
        }
    for (const AppRef& app : current)
        if (!seen.contains(app.bundleID)) {
            seen.insert(app.bundleID);
            out.append(Entry{app, false});
        }
    // Ignores case; the stable sort leaves entries with equal names in the order they were
    // gathered.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return QString::localeAwareCompare(a.app.name.toCaseFolded(), b.app.name.toCaseFolded()) < 0;
    });
    return out;
}

QList<AppRef> AppListModel::merged(const QList<AppRef>& current, const QSet<QString>& chosen,
                                   const QList<Entry>& entries) {
    QSet<QString> seen;
    QList<AppRef> out;
    auto take = [&](const AppRef& app) {
        if (chosen.contains(app.bundleID) && !seen.contains(app.bundleID)) {
            seen.insert(app.bundleID);
            out.append(app);
        }
    };
    // Current entries come first and keep their order, and newly ticked ones follow: current A, B
    // with B, C chosen gives B, C.
    for (const AppRef& app : current)
        take(app);
    for (const Entry& e : entries)
        take(e.app);
    return out;
}

QList<AppRef> AppListModel::replacingVisible(const QList<AppRef>& stored, const QList<AppRef>& newVisible,
                                             const AppInstallChecking& installed) {
    QSet<QString> newIDs;
    for (const AppRef& app : newVisible)
        newIDs.insert(app.bundleID);
    QList<AppRef> out;
    QSet<QString> present;
    // Stored A, H, B with H not installed and B, C as the new visible list gives H, B, C: A was
    // unticked, H is hidden and stays, C is added at the end.
    for (const AppRef& app : stored)
        if (!installed.isInstalled(app.bundleID) || newIDs.contains(app.bundleID)) {
            // Kept with its stored name, so that a name that differs only on display does not by
            // itself change the record.
            out.append(app);
            present.insert(app.bundleID);
        }
    for (const AppRef& app : newVisible)
        if (!present.contains(app.bundleID)) {
            present.insert(app.bundleID);
            out.append(app);
        }
    return out;
}

} // namespace vimo
