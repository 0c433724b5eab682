#pragma once

#include "Protocols/AppServices.h"
#include "Protocols/HistoryStoring.h"
#include "Views/Settings/Logic/AppListModel.h"
#include "Views/Settings/Logic/SettingsChoices.h"
#include "Views/Settings/Logic/SettingsPaneModel.h"

#include <memory>

namespace vimo {

// The Privacy pane's model: the protected and ignored application lists, the lifetime of secrets, the password
// detectors, items from password managers, the clips marked as not secret and the screen-sharing setting.
class PrivacySettingsModel final : public SettingsPaneModel {
    Q_OBJECT
public:
    PrivacySettingsModel(SettingsStore& store, AppListing& appList, const AppInstallChecking& installed,
                         HistoryStoring* history, QObject* parent = nullptr);
    ~PrivacySettingsModel() override;

    AppListModel& protectedApps() const { return *protectedApps_; }
    AppListModel& ignoredApps() const { return *ignoredApps_; }

    int allowlistCount() const { return allowlistCount_; }
    QString allowlistText() const { return allowlistText(allowlistCount_); }
    static QString allowlistText(int count);
    // Why the allowlist could not be read or reset; none after a read or reset that worked.
    const std::optional<QString>& allowlistError() const { return allowlistError_; }

    SettingsBinding<SecretExpiryOption> expiryBinding() const;
    SettingsBinding<bool> screenSharingBinding() const { return binding(&VimoSettings::hideFromScreenSharing); }

    // Reads the count again (the pane came on screen); a failed read counts as none.
    void readAllowlistCount();
    // Empties the allowlist without asking, then reads the count again.
    void resetAllowlist();

    static QString allowlistReadError();
    static QString allowlistResetError();

private:
    std::unique_ptr<AppListModel> protectedApps_;
    std::unique_ptr<AppListModel> ignoredApps_;
    HistoryStoring* history_;
    int allowlistCount_ = 0;
    std::optional<QString> allowlistError_;
};

} // namespace vimo
