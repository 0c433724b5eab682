#pragma once

#include "Models/AppRef.h"
#include "Models/SettingsSection.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QObject;

namespace vimo {

// The application delegate's routing, used by the panel, the Advanced pane and the first-run window.
class AppRouting {
public:
    virtual ~AppRouting() = default;
    virtual void openSettings(std::optional<SettingsSection> section) = 0;
    virtual void openOnboarding() = 0;
    virtual void openPasteboardPrivacySettings() = 0;
    virtual void requestAccessibility() = 0;
};

// One installed application, and whether it is running.
struct InstalledApp {
    AppRef app;
    bool running = false;

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

// The installed applications sorted by name, each with a running flag. Every call reads them again, off the
// calling thread.
class AppListing {
public:
    virtual ~AppListing() = default;
    // `completion` runs on `context`'s thread (which runs an event loop); never when `context` is gone by then.
    virtual void installedApps(QObject* context, std::function<void(QList<InstalledApp>)> completion) = 0;
};

// Whether an application is installed and under which name, answered from the system on each call.
class AppInstallChecking {
public:
    virtual ~AppInstallChecking() = default;
    virtual bool isInstalled(const QString& bundleID) const = 0;
    // The installed application's current name; absent when it is not installed.
    virtual std::optional<QString> displayName(const QString& bundleID) const = 0;
    virtual QSet<QString> installedBundleIDs(const QList<QString>& bundleIDs) const = 0;
};

} // namespace vimo
