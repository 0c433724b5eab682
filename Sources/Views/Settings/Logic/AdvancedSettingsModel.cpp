#include "Views/Settings/Logic/AdvancedSettingsModel.h"

#include "Protocols/AccessibilityChecking.h"
#include "Protocols/AppServices.h"
#include "Protocols/KVMDetecting.h"
#include "Protocols/PasteboardPrivacyChecking.h"

namespace vimo {

AdvancedSettingsModel::AdvancedSettingsModel(SettingsStore& store, AccessibilityChecking& accessibility,
                                             const PasteboardPrivacyChecking& pasteboardPrivacy,
                                             const KVMDetecting& kvm, AppRouting& router, QObject* parent)
    : SettingsPaneModel(store, parent), accessibility_(accessibility), pasteboardPrivacy_(pasteboardPrivacy), kvm_(kvm),
      router_(router), trusted_(accessibility.isTrusted()), pasteboardAccess_(pasteboardPrivacy.access()),
      kvmApps_(kvm.runningKVMApps()) {}

void AdvancedSettingsModel::refresh() {
    trusted_ = accessibility_.isTrusted();
    pasteboardAccess_ = pasteboardPrivacy_.access();
    kvmApps_ = kvm_.runningKVMApps();
    emit changed();
}

AdvancedSettingsModel::Status AdvancedSettingsModel::accessibilityStatus() const {
    return trusted_ ? Status{QStringLiteral("Granted"), StatusTone::granted}
                    : Status{QStringLiteral("Not Granted"), StatusTone::error};
}

AdvancedSettingsModel::Status AdvancedSettingsModel::pasteboardStatus() const {
    switch (pasteboardAccess_) {
    case PasteboardAccessState::allowed:
        return {QStringLiteral("Granted"), StatusTone::granted};
    case PasteboardAccessState::ask:
        return {QStringLiteral("Asks Every Time"), StatusTone::warning};
    case PasteboardAccessState::denied:
        break;
    }
    return {QStringLiteral("Not Granted"), StatusTone::error};
}

QString AdvancedSettingsModel::kvmText(const QStringList& names) {
    if (names.isEmpty())
        return QStringLiteral("None detected");
    if (names.size() == 1)
        return names.first() + QStringLiteral(" is running");
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last() +
           QStringLiteral(" are running");
}

BelorStatusTone AdvancedSettingsModel::belorTone(StatusTone tone) {
    switch (tone) {
    case StatusTone::granted:
        return BelorStatusTone::success;
    case StatusTone::warning:
        return BelorStatusTone::warning;
    case StatusTone::error:
        break;
    }
    return BelorStatusTone::danger;
}

QString AdvancedSettingsModel::symbol(StatusTone tone) {
    switch (tone) {
    case StatusTone::granted:
        return QStringLiteral("checkmark.circle");
    case StatusTone::warning:
        return QStringLiteral("exclamationmark.triangle");
    case StatusTone::error:
        break;
    }
    return QStringLiteral("xmark.circle");
}

void AdvancedSettingsModel::openSystemSettings() {
    if (trusted_ && pasteboardAccess_ != PasteboardAccessState::allowed)
        router_.openPasteboardPrivacySettings();
    else
        router_.requestAccessibility();
    askedForSettings_ = true;
    // The request may have changed what the display offers.
    refresh();
}

std::optional<QString> AdvancedSettingsModel::systemSettingsNote() const {
    if (askedForSettings_ && trusted_)
        return nothingToGrantNote();
    return std::nullopt;
}

QString AdvancedSettingsModel::nothingToGrantNote() {
    return QStringLiteral("X11 has no permission pages to open: Vimo already has what it needs to paste and read "
                          "the clipboard on this display.");
}

void AdvancedSettingsModel::resetToDefaults() {
    store().resetToDefaults();
}

} // namespace vimo
