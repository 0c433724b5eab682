#pragma once

#include "Models/AppRef.h"
#include "Models/VimoSettings.h"
#include "Protocols/AppServices.h"
#include "Store/SettingsStore.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace vimo {

// One of the settings record's application lists (protected, ignored, AI), edited as chips. The stored list is the
// only truth: every read takes a fresh snapshot and every change goes through the store's update path, so nothing
// is written unless the list really changes.
class AppListModel final : public QObject {
    Q_OBJECT
public:
    using ListField = QList<AppRef> VimoSettings::*;

    // One row the picker offers: an installed application, or a listed one the catalog lacks (never running).
    struct Entry {
        AppRef app;
        bool running = false;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    AppListModel(SettingsStore& store, AppListing& appList, const AppInstallChecking& installed, ListField list,
                 QObject* parent = nullptr);

    // The listed applications that are installed, under their current names: what the chips show.
    QList<AppRef> visibleApps() const;
    // The bundle ids of visibleApps(), ticked when the picker opens.
    QSet<QString> selection() const;
    const QList<Entry>& catalog() const { return catalog_; }
    QList<Entry> pickerEntries() const;

    // Reads the installed applications again and replaces the catalog whole once they arrive. Scans that overlap
    // may finish in any order; only the newest one started lands.
    void loadCatalog();

    // Makes the visible part of the stored list equal to the chosen bundle ids; hidden entries stay in place.
    void apply(const QSet<QString>& chosen);
    // Drops every stored entry with this bundle id.
    void remove(const QString& bundleID);

    // The provider's applications as picker rows, in its order.
    static QList<Entry> entries(const QList<InstalledApp>& apps);
    static QList<AppRef> visible(const QList<AppRef>& apps, const AppInstallChecking& installed);
    static QList<Entry> pickerEntries(const QList<Entry>& catalog, const QList<AppRef>& current);
    static QList<AppRef> merged(const QList<AppRef>& current, const QSet<QString>& chosen, const QList<Entry>& entries);
    static QList<AppRef> replacingVisible(const QList<AppRef>& stored, const QList<AppRef>& newVisible,
                                          const AppInstallChecking& installed);

signals:
    // The stored record is about to change (any field, from anywhere).
    void willChange();
    // The stored record has changed (any field, from anywhere): re-read visibleApps() now.
    void changed();
    void catalogChanged();

private:
    QList<AppRef> stored() const;

    SettingsStore& store_;
    AppListing& appList_;
    const AppInstallChecking& installed_;
    ListField list_;
    QList<Entry> catalog_;
    quint64 catalogGeneration_ = 0;
};

} // namespace vimo
