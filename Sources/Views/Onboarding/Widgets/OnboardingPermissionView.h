#pragma once

#include "Views/Onboarding/Logic/OnboardingViewModel.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vimo {

class BelorPermissionRow;
class BelorSymbolView;

// Step 2: what the program needs granted, one row per permission. While the page is on screen the model polls the
// permissions every second, so the rows follow the system within about a second.
class OnboardingPermissionView final : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingPermissionView(OnboardingViewModel& viewModel, QWidget* parent = nullptr);

    // "Vimo needs one permission to work." or, with the clipboard row, two.
    static QString sentence(bool showsPasteboardRow);

    BelorSymbolView* symbol() const { return symbol_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void refresh();

    QPointer<OnboardingViewModel> viewModel_;
    BelorSymbolView* symbol_;
    BelorPermissionRow* accessibilityRow_;
    BelorPermissionRow* pasteboardRow_ = nullptr;
};

} // namespace vimo
