#pragma once

#include "BelorDesign/Components/BelorShortcut.h"
#include "Core/Clock.h"
#include "Models/AppRef.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace vimo {

class AccessibilityChecking;
class AppRouting;
class PasteboardPrivacyChecking;
class SettingsStore;

// The first-run window's model: the step shown, the permission state and its polling while the Permissions step
// is on screen, the applications the Setup step protects, and finishing, which happens once. GUI thread only.
class OnboardingViewModel final : public QObject {
    Q_OBJECT
public:
    static constexpr int stepCount = 5;
    static constexpr double pollInterval = 1.0;
    // Any X client may read the clipboard, so there is no clipboard permission to show next to Accessibility.
    static constexpr bool platformShowsPasteboardRow = false;

    // The applications the Setup step offers: the protected presets of preset version 1, in table order.
    static const QList<AppRef>& suggestedProtectedApps();

    // Every reference must outlive the model. `onComplete` runs once, when the user finishes.
    OnboardingViewModel(AccessibilityChecking& accessibility, PasteboardPrivacyChecking& pasteboardPrivacy,
                        SettingsStore& settings, AppRouting& router, Clock& clock, std::function<void()> onComplete,
                        bool showsPasteboardRow = platformShowsPasteboardRow, QObject* parent = nullptr);
    ~OnboardingViewModel() override;

    int stepIndex() const { return stepIndex_; }
    // Clamped into 0…4.
    void setStepIndex(int step);

    bool accessibilityGranted() const { return accessibilityGranted_; }
    bool pasteboardGranted() const { return pasteboardGranted_; }
    bool showsPasteboardRow() const { return showsPasteboardRow_; }
    // Accessibility, and clipboard access too where that row is shown.
    bool allGranted() const;

    QSet<QString> protectedBundleIDs() const { return protectedBundleIDs_; }
    // Whether the protected list names `app` under any of its identifiers.
    bool isProtected(const AppRef& app) const;

    AppRouting& router() const { return router_; }

    // Reads both permissions afresh.
    void refreshPermissions();
    // Reads at once, then every pollInterval on the clock, until stopPolling(), finish() or the model's end. A
    // second call replaces the running poll.
    void startPolling();
    void stopPolling();
    bool isPolling() const { return pollingTask_.has_value(); }

    // Removes the application from the protected list when it is there (under any of its identifiers), else
    // appends it at the end; written to the settings at once.
    void toggleProtected(const AppRef& app);

    // Stops polling, records that the first run is complete and runs onComplete, the first time only.
    void finish();
    bool didComplete() const { return didComplete_; }

    // The Complete step's hint for the panel shortcut `shortcut` (none when cleared). Without a tray there is no
    // icon to click, so the hint says what does open the panel instead.
    static QString completeHint(const std::optional<BelorShortcut>& shortcut, bool hasTray);

signals:
    void stepIndexChanged(int step);
    void permissionsChanged();
    void protectedBundleIDsChanged();

private:
    void poll();
    void readProtected();

    AccessibilityChecking& accessibility_;
    PasteboardPrivacyChecking& pasteboardPrivacy_;
    SettingsStore& settings_;
    AppRouting& router_;
    Clock& clock_;
    std::function<void()> onComplete_;
    const bool showsPasteboardRow_;

    int stepIndex_ = 0;
    bool accessibilityGranted_ = false;
    bool pasteboardGranted_ = false;
    QSet<QString> protectedBundleIDs_;
    std::optional<TimerHandle> pollingTask_;
    bool didComplete_ = false;
};

} // namespace vimo
