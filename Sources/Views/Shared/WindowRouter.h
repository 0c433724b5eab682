#pragma once

#include "Protocols/AccessibilityChecking.h"
#include "Protocols/AppServices.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace vimo {

// A window the router opens and keeps: the settings window or the first-run window.
class RoutedWindow {
public:
    virtual ~RoutedWindow() = default;
    virtual bool isVisible() const = 0;
    // Shows the window, raises it and gives it the focus.
    virtual void bringToFront() = 0;
    virtual void close() = 0;
};

// The routing rules behind AppRouting: which window opens, which one is reused or replaced, and what the grant
// buttons do on X11. The windows themselves come from factories, so the rules hold whichever windows exist.
// GUI thread only.
class WindowRouter final : public QObject, public AppRouting {
    Q_OBJECT
public:
    struct Windows {
        std::function<bool()> isPanelVisible;
        std::function<void()> hidePanel;
        // A new settings window at a section.
        std::function<std::unique_ptr<RoutedWindow>(SettingsSection)> makeSettingsWindow;
        // A new first-run window whose model calls `onComplete` when the user finishes it.
        std::function<std::unique_ptr<RoutedWindow>(std::function<void()> onComplete)> makeOnboardingWindow;
        std::function<void()> refreshPermissions;
        // What the display lacks for pasting (AccessibilityPermission::missingRequirements).
        std::function<QStringList()> missingForAccessibility;
        // Puts a message in front of the user.
        std::function<void(const QString& title, const QString& text)> tell;
    };

    struct Message {
        QString title;
        QString text;
        friend bool operator==(const Message&, const Message&) = default;
    };

    // `grantAccessibility` is the composition root's AccessibilityGrantFlow::grant().
    WindowRouter(std::function<void()> grantAccessibility, const AccessibilityChecking& accessibility, Windows windows,
                 QObject* parent = nullptr);
    ~WindowRouter() override;

    void openSettings(std::optional<SettingsSection> section) override;
    void openOnboarding() override;
    void openPasteboardPrivacySettings() override;
    void requestAccessibility() override;

    RoutedWindow* settingsWindow() const { return settingsWindow_.get(); }
    RoutedWindow* onboardingWindow() const { return onboardingWindow_.get(); }

    // What the user is told when pasting is asked for on a display that cannot do it.
    static Message accessibilityMessage(const QStringList& missing);

private:
    void retire(std::unique_ptr<RoutedWindow> window);
    void onboardingCompleted(quint64 generation);

    std::function<void()> grantAccessibility_;
    const AccessibilityChecking& accessibility_;
    Windows windows_;
    std::unique_ptr<RoutedWindow> settingsWindow_;
    std::unique_ptr<RoutedWindow> onboardingWindow_;
    quint64 onboardingGeneration_ = 0;
};

} // namespace vimo
