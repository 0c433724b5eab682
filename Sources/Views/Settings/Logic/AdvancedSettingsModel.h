#pragma once

#include "BelorDesign/Components/BelorTones.h"
#include "Models/PasteboardAccessState.h"
#include "Views/Settings/Logic/SettingsPaneModel.h"

#include <QStringList>

namespace vimo {

class AccessibilityChecking;
class AppRouting;
class KVMDetecting;
class PasteboardPrivacyChecking;

// The Advanced pane's model: the two permissions the program depends on, the running clipboard- and
// keyboard-sharing tools, and through the base model the polling mode, the echo window and the reset. The three
// states are read when the model is made and at each refresh(), which the pane calls while it is shown.
class AdvancedSettingsModel final : public SettingsPaneModel {
    Q_OBJECT
public:
    enum class StatusTone { granted, warning, error };
    struct Status {
        QString text;
        StatusTone tone;
        friend bool operator==(const Status&, const Status&) = default;
    };

    AdvancedSettingsModel(SettingsStore& store, AccessibilityChecking& accessibility,
                          const PasteboardPrivacyChecking& pasteboardPrivacy, const KVMDetecting& kvm,
                          AppRouting& router, QObject* parent = nullptr);

    // Reads the three states again and announces a change, also when nothing differs.
    void refresh();

    bool isAccessibilityTrusted() const { return trusted_; }
    PasteboardAccessState pasteboardAccess() const { return pasteboardAccess_; }
    const QStringList& kvmApps() const { return kvmApps_; }

    Status accessibilityStatus() const;
    Status pasteboardStatus() const;
    QString kvmText() const { return kvmText(kvmApps_); }
    static QString kvmText(const QStringList& names);
    static BelorStatusTone belorTone(StatusTone tone);
    static QString symbol(StatusTone tone);

    // Sends the user where the missing permission is granted. X11 has neither permission pages nor a prompt: the
    // router names what the display lacks when pasting is not possible, and when it is, the pane says so itself
    // through systemSettingsNote().
    void openSystemSettings();
    // Shown under the button after a press while Accessibility is granted; none otherwise.
    std::optional<QString> systemSettingsNote() const;
    static QString nothingToGrantNote();

    // Every setting back to its default; the onboarding flag stays.
    void resetToDefaults();

private:
    AccessibilityChecking& accessibility_;
    const PasteboardPrivacyChecking& pasteboardPrivacy_;
    const KVMDetecting& kvm_;
    AppRouting& router_;
    bool trusted_ = false;
    PasteboardAccessState pasteboardAccess_ = PasteboardAccessState::allowed;
    QStringList kvmApps_;
    bool askedForSettings_ = false;
};

} // namespace vimo
