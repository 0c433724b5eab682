/*
 * Builds one list model for each of the two application lists and keeps a cached count of the
 * clips marked as not secret. Reading and resetting both end in readAllowlistCount(), which
 * replaces count and error together and then emits changed(). Exceptions from the history are
 * caught here and become texts for the pane.
 */
#include "Views/Settings/Logic/PrivacySettingsModel.h"

namespace vimo {

PrivacySettingsModel::PrivacySettingsModel(SettingsStore& store, AppListing& appList,
                                           const AppInstallChecking& installed, HistoryStoring* history,
                                           QObject* parent)
    : SettingsPaneModel(store, parent),
      protectedApps_(std::make_unique<AppListModel>(store, appList, installed, &VimoSettings::protectedApps)),
      ignoredApps_(std::make_unique<AppListModel>(store, appList, installed, &VimoSettings::ignoredApps)),
      history_(history) {}

PrivacySettingsModel::~PrivacySettingsModel() = default;

QString PrivacySettingsModel::allowlistText(int count) {
    return count == 1 ? QStringLiteral("1 clip") : QString::number(count) + QStringLiteral(" clips");
}

QString PrivacySettingsModel::allowlistReadError() {
    return QStringLiteral("Vimo couldn\u2019t read the clips marked \u201cnot a secret\u201d.");
}

QString PrivacySettingsModel::allowlistResetError() {
    return QStringLiteral("Vimo couldn\u2019t reset the clips marked \u201cnot a secret\u201d. They are still marked.");
}

SettingsBinding<SecretExpiryOption> PrivacySettingsModel::expiryBinding() const {
    return secretExpirySelection(binding(&VimoSettings::secretExpirySeconds));
}

void PrivacySettingsModel::readAllowlistCount() {
    int count = 0;
    std::optional<QString> error;
    try {
        // Without a history the count is 0 and no error is shown. If the call throws, count keeps
        // its initial 0.
        count = history_ ? history_->allowlistCount() : 0;
    } catch (const std::exception&) {
        error = allowlistReadError();
    }
    allowlistCount_ = count;
    allowlistError_ = error;
    emit changed();
}

void PrivacySettingsModel::resetAllowlist() {
    bool failed = false;
    try {
        if (history_)
            history_->resetAllowlist();
    } catch (const std::exception&) {
        failed = true;
    }
    // Reads again even after a failed reset, so the count shown is the history's own. This read
    // also overwrites allowlistError_, which is why the failure waits in a local until afterwards.
    readAllowlistCount();
    // A read error from the line above takes precedence over the reset error.
    if (failed && !allowlistError_) {
        allowlistError_ = allowlistResetError();
        emit changed();
    }
}

} // namespace vimo
