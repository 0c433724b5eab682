#pragma once

#include "BelorDesign/Utilities/LoginItemManaging.h"
#include "Views/Settings/Logic/SettingsPaneModel.h"

#include <optional>

namespace vimo {

// The General pane's model: launch at login, which lives outside the settings record (an XDG autostart entry),
// and through the base model the Dock (taskbar) icon, the panel position and the preview column.
class GeneralSettingsModel final : public SettingsPaneModel {
    Q_OBJECT
public:
    GeneralSettingsModel(SettingsStore& store, LoginItemManaging& loginItem, QObject* parent = nullptr);

    // The login item's state as last read from the system.
    bool launchAtLogin() const { return launchAtLogin_; }
    // Why the last change of launch at login failed; none after one that worked.
    const std::optional<QString>& loginError() const { return loginError_; }

    // Asks the system for the wanted state, then shows the state it really has.
    void setLaunchAtLogin(bool enabled);
    // Reads the system's state again (the pane came on screen); the error line stays as it is.
    void readLaunchAtLogin();

    static QString loginErrorMessage(const QString& reason);

private:
    LoginItemManaging& loginItem_;
    bool launchAtLogin_ = false;
    std::optional<QString> loginError_;
};

} // namespace vimo
