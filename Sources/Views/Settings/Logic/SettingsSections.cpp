/*
 * Turns each settings section into the record the sidebar shows. The raw value comes from the
 * section itself, the symbol and search words from a fixed table, and the full list is put
 * together once from the records.
 */
#include "Views/Settings/Logic/SettingsSections.h"

namespace vimo {

namespace {

struct Row {
    const char* systemImage;
    QStringList keywords;
};

// The switch has no default, so a compiler can warn when a new section lacks a row. The return
// after it covers a value outside the enumerators.
Row row(SettingsSection section) {
    switch (section) {
    case SettingsSection::general:
        return {"gearshape", {"launch", "login", "dock", "shortcut", "hotkey", "panel", "position", "preview"}};
    case SettingsSection::history:
        return {"clock", {"keep", "limit", "storage", "images", "ocr", "usage", "clear", "retention", "older"}};
    case SettingsSection::privacy:
        return {"shield", {"protected", "ignored", "apps", "secrets", "passwords", "redact", "forget", "allowlist"}};
    case SettingsSection::paste:
        return {"doc.on.clipboard",
                {"format", "formatting", "colours", "font", "multi-paste", "join", "stack", "bundle", "ai"}};
    case SettingsSection::cleanup:
        return {"line.3.horizontal.decrease",
                {"rules", "slack", "timestamps", "tracking", "regex", "find", "replace", "custom"}};
    case SettingsSection::updates:
        return {"arrow.down.circle", {"update", "version", "homebrew", "check"}};
    case SettingsSection::advanced:
        return {"wrench", {"permissions", "accessibility", "kvm", "barrier", "polling", "reset", "defaults"}};
    case SettingsSection::about:
        return {"info.circle", {"version", "feedback", "belorsoft"}};
    }
    return {"", {}};
}

} // namespace

// The raw value serves as both id and title, so changing it changes both.
BelorSettingsSection settingsSidebarSection(SettingsSection section) {
    const Row r = row(section);
    return {rawValue(section), rawValue(section), QString::fromLatin1(r.systemImage), r.keywords};
}

// Filled on the first call and kept for the program's life, so the returned reference stays valid.
// The order is that of allSettingsSections().
const QList<BelorSettingsSection>& settingsSidebarSections() {
    static const QList<BelorSettingsSection> sections = [] {
        QList<BelorSettingsSection> all;
        for (SettingsSection s : allSettingsSections())
            all.append(settingsSidebarSection(s));
        return all;
    }();
    return sections;
}

} // namespace vimo
