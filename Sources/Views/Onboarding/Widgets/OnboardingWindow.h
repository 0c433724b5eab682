#pragma once

#include "Views/Onboarding/Logic/OnboardingViewModel.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace vimo {

class BelorOnboardingShell;
class HotkeyStoring;

// The first-run window's root view: the five steps in the design library's step shell, tinted with the product's
// accent, with legible contrast on. "Get Started" finishes the model.
class OnboardingWindow final : public QWidget {
    Q_OBJECT
public:
    // `hotkeys` is the panel hotkey's store; `hasTray` tells whether a tray shows the status icon (the desktop's
    // answer when empty).
    OnboardingWindow(OnboardingViewModel& viewModel, std::shared_ptr<HotkeyStoring> hotkeys,
                     std::function<bool()> hasTray = {}, QWidget* parent = nullptr);

    // A new view for step `step` (0 to 4), owned by the caller; an empty view for any other number.
    QWidget* content(int step);

    BelorOnboardingShell* shell() const { return shell_; }
    OnboardingViewModel& viewModel() const { return *viewModel_; }

private:
    QPointer<OnboardingViewModel> viewModel_;
    std::shared_ptr<HotkeyStoring> hotkeys_;
    std::function<bool()> hasTray_;
    BelorOnboardingShell* shell_;
};

} // namespace vimo
