#pragma once

#include "Views/Shared/WindowRouter.h"

#include <QPointer>
#include <functional>
#include <memory>

class QWidget;

namespace vimo {

class AccessibilityChecking;
class AppRouting;
class Clock;
class HotkeyStoring;
class OnboardingViewModel;
class OnboardingWindow;
class PasteboardPrivacyChecking;
class SettingsStore;

// The first-run window as the router keeps it: a fresh model and its window, "Welcome to Vimo", 540 by 500,
// titled and closable only, centred. Closing it only hides it; the router builds a new one next time.
class OnboardingWindowHost final : public RoutedWindow {
public:
    struct Dependencies {
        AccessibilityChecking* accessibility = nullptr;
        PasteboardPrivacyChecking* pasteboardPrivacy = nullptr;
        SettingsStore* settings = nullptr;
        AppRouting* router = nullptr;
        Clock* clock = nullptr;
        std::shared_ptr<HotkeyStoring> hotkeys;
        // Asks the window manager to activate a window of ours, past focus-stealing prevention; may be empty.
        std::function<void(QWidget*)> activate;
    };

    OnboardingWindowHost(Dependencies dependencies, std::function<void()> onComplete);
    ~OnboardingWindowHost() override;

    bool isVisible() const override;
    void bringToFront() override;
    void close() override;

    OnboardingViewModel& viewModel() const { return *viewModel_; }
    OnboardingWindow* window() const { return window_.get(); }

private:
    std::function<void(QWidget*)> activate_;
    std::unique_ptr<OnboardingViewModel> viewModel_;
    std::unique_ptr<OnboardingWindow> window_; // goes before the model it shows
};

} // namespace vimo
