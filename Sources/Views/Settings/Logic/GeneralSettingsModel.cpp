/*
 * Shows and switches the login item, taking the system's answer as the truth: every attempt,
 * failed or not, is followed by a fresh reading and an announcement.
 */
#include "Views/Settings/Logic/GeneralSettingsModel.h"

namespace vimo {

GeneralSettingsModel::GeneralSettingsModel(SettingsStore& store, LoginItemManaging& loginItem, QObject* parent)
    : SettingsPaneModel(store, parent), loginItem_(loginItem), launchAtLogin_(loginItem.isEnabled()) {}

QString GeneralSettingsModel::loginErrorMessage(const QString& reason) {
    return QStringLiteral("Couldn\u2019t change Launch at Login: ") + reason;
}

void GeneralSettingsModel::setLaunchAtLogin(bool enabled) {
    try {
        loginItem_.setEnabled(enabled);
        loginError_.reset();
    } catch (const std::exception& e) {
        // LaunchAtLogin throws LoginItemError; whatever else a login item throws is a refusal as well.
        loginError_ = loginErrorMessage(QString::fromUtf8(e.what()));
    }
    // Stands after the try block, so that a refused change shows the real state again and not the
    // wanted one.
    launchAtLogin_ = loginItem_.isEnabled();
    emit changed();
}

void GeneralSettingsModel::readLaunchAtLogin() {
    launchAtLogin_ = loginItem_.isEnabled();
    emit changed();
}

} // namespace vimo
