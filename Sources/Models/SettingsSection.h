/*
 * Names the settings sections, fixes their order and converts them to and from their names.
 * allSettingsSections is the list that the reverse lookup walks, so a new section needs an entry
 * there as well as a case in rawValue.
 */
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vimo {

// The eight sections of the settings window, in sidebar order.
enum class SettingsSection { general, history, privacy, paste, cleanup, updates, advanced, about };

inline const QList<SettingsSection>& allSettingsSections() {
    // Built on the first call and never deleted, so the returned reference stays valid even while
    // other static objects are destroyed at exit.
    static const QList<SettingsSection>& all = *new QList<SettingsSection>{
        SettingsSection::general, SettingsSection::history, SettingsSection::privacy,  SettingsSection::paste,
        SettingsSection::cleanup, SettingsSection::updates, SettingsSection::advanced, SettingsSection::about};
    return all;
}

// These names begin with a capital letter, unlike the enumerators: general gives "General", and
// "general" does not read back.
inline QString rawValue(SettingsSection s) {
    switch (s) {
    case SettingsSection::general:
        return QStringLiteral("General");
    case SettingsSection::history:
        return QStringLiteral("History");
    case SettingsSection::privacy:
        return QStringLiteral("Privacy");
    case SettingsSection::paste:
        return QStringLiteral("Paste");
    case SettingsSection::cleanup:
        return QStringLiteral("Cleanup");
    case SettingsSection::updates:
        return QStringLiteral("Updates");
    case SettingsSection::advanced:
        return QStringLiteral("Advanced");
    case SettingsSection::about:
        return QStringLiteral("About");
    }
    return {};
}

// Exactly the eight raw values, case-sensitive.
inline std::optional<SettingsSection> settingsSectionFromRawValue(const QString& raw) {
    for (auto s : allSettingsSections())
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

} // namespace vimo
