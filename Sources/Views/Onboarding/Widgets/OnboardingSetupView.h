#pragma once

#include "Views/Onboarding/Logic/OnboardingViewModel.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace vimo {

class BelorShortcutRecorder;
class HotkeyStoring;
class PanelHotkey;
class ProtectedAppCell;

// Step 3: the panel shortcut, recorded straight into the global shortcut registry, and the suggested applications
// to protect, written to the settings at each tap.
class OnboardingSetupView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int columns = 6;

    OnboardingSetupView(OnboardingViewModel& viewModel, std::shared_ptr<HotkeyStoring> hotkeys,
                        QWidget* parent = nullptr);

    PanelHotkey* hotkey() const { return hotkey_; }
    BelorShortcutRecorder* recorder() const { return recorder_; }
    QList<ProtectedAppCell*> cells() const { return cells_; }

private:
    void refreshCells();

    QPointer<OnboardingViewModel> viewModel_;
    PanelHotkey* hotkey_;
    BelorShortcutRecorder* recorder_;
    QList<ProtectedAppCell*> cells_;
};

} // namespace vimo
