/*
 * Replaces the install checker and the app scan with answers a test sets by hand, so no real
 * application is looked up.
 */
#pragma once

#include "Protocols/AppServices.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

namespace vimo::test {

// Installed applications by bundle id, with their current names.
class FakeInstallChecker final : public AppInstallChecking {
public:
    QHash<QString, QString> names;

    bool isInstalled(const QString& id) const override { return names.contains(id); }
    std::optional<QString> displayName(const QString& id) const override {
        return names.contains(id) ? std::optional<QString>(names.value(id)) : std::nullopt;
    }
    // The result is a set, so an id asked for twice appears once.
    QSet<QString> installedBundleIDs(const QList<QString>& ids) const override {
        QSet<QString> out;
        for (const QString& id : ids)
            if (isInstalled(id))
                out.insert(id);
        return out;
    }
};

// Holds each scan until the test answers it, so scans can finish in any order.
class FakeAppListing final : public AppListing {
public:
    struct Pending {
        QPointer<QObject> context;
        std::function<void(QList<InstalledApp>)> completion;
    };
    QList<Pending> pending;

    void installedApps(QObject* context, std::function<void(QList<InstalledApp>)> completion) override {
        pending.append({context, std::move(completion)});
    }
    // Scans are numbered from 0 in the order they were started, and an answered one keeps its
    // place, so later numbers do not shift. Nothing is called when the context object has been
    // destroyed.
    void answer(qsizetype scan, const QList<InstalledApp>& apps) {
        if (pending[scan].context)
            pending[scan].completion(apps);
    }
};

} // namespace vimo::test
