#pragma once

#include "Models/AppRef.h"
#include "Models/SettingsSection.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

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

// The installed applications with a running flag, delivered on the caller's thread.
class AppListing {
public:
    virtual ~AppListing() = default;
    virtual void installedApps(std::function<void(QList<std::pair<AppRef, bool>>)> completion) = 0;
};

class AppInstallChecking {
public:
    virtual ~AppInstallChecking() = default;
    virtual bool isInstalled(const QString& bundleID) const = 0;
    virtual QSet<QString> installedBundleIDs(const QList<QString>& bundleIDs) const = 0;
};

} // namespace vimo
