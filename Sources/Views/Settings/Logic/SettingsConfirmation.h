#pragma once

#include <QString>

namespace vimo {

// A destructive action of the settings window that asks first, with the texts of its sheet.
struct SettingsConfirmation {
    enum class Kind { clearHistory, resetSettings };

    Kind kind = Kind::resetSettings;
    qint64 count = 0; // clearHistory: the clips that will go

    static SettingsConfirmation clearHistory(qint64 count) { return {Kind::clearHistory, count}; }
    static SettingsConfirmation resetSettings() { return {Kind::resetSettings, 0}; }

    // "clearHistory" or "resetSettings": the sheet's key and the middle of its identifiers.
    QString id() const;
    QString title() const;
    QString confirmTitle() const;
    QString message() const;

    friend bool operator==(const SettingsConfirmation&, const SettingsConfirmation&) = default;
};

} // namespace vimo
