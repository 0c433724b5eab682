#pragma once

#include "BelorDesign/Components/BelorTones.h"
#include "Models/PasteboardAccessState.h"
#include "Views/Settings/Logic/SettingsPaneModel.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vimo {

class AccessibilityChecking;
class AppRouting;
class KVMDetecting;
class PasteboardPrivacyChecking;

// The Advanced pane's model: the two permissions the program depends on, the running clipboard- and
// keyboard-sharing tools, and through the base model the polling mode, the echo window and the reset. The three
// states are read when the model is made, at each refresh() (the pane coming on screen) and at each tick() while
// the pane is shown. A tick lists the running processes on the executor, since that takes a few milliseconds,
// and takes the answer on the GUI thread unless a newer reading is shown by then. GUI thread only.
class AdvancedSettingsModel final : public SettingsPaneModel {
    Q_OBJECT
public:
    using Executor = std::function<void(std::function<void()>)>;
    enum class StatusTone { granted, warning, error };
    struct Status {
        QString text;
        StatusTone tone;
        friend bool operator==(const Status&, const Status&) = default;
    };

    AdvancedSettingsModel(SettingsStore& store, AccessibilityChecking& accessibility,
                          const PasteboardPrivacyChecking& pasteboardPrivacy, const KVMDetecting& kvm,
                          AppRouting& router, Executor scanExecutor = {}, QObject* parent = nullptr);
    // Waits for a process listing that has begun (the probe may go right after the model); one that has not
    // begun never runs.
    ~AdvancedSettingsModel() override;

    // Reads the three states again, all on this thread, and announces a change, also when nothing differs.
    void refresh();
    // Reads the two permissions again and announces a change; the sharing tools follow with their own
    // announcement when the executor has listed the processes. A listing still on its way is not doubled.
    void tick();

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
    struct Scan;
    void readPermissions();
    void finishScan(quint64 generation, const std::optional<QStringList>& names);

    AccessibilityChecking& accessibility_;
    const PasteboardPrivacyChecking& pasteboardPrivacy_;
    const KVMDetecting& kvm_;
    AppRouting& router_;
    bool trusted_ = false;
    PasteboardAccessState pasteboardAccess_ = PasteboardAccessState::allowed;
    QStringList kvmApps_;
    bool askedForSettings_ = false;
    Executor scanExecutor_;
    std::shared_ptr<Scan> scan_;
    // Each reading of the sharing tools takes the next number; an answer older than the one shown is dropped.
    quint64 issued_ = 0;
    quint64 shown_ = 0;
    quint64 scanning_ = 0; // the listing awaited, 0 when none
};

} // namespace vimo
