/*
 * Hosts the first-run steps in a shell and connects that shell to the model. When the shell moves
 * to a step, the model's index is updated first and content() then builds the page for it;
 * finishing goes to the model's finish(). The setup and closing pages share one shortcut registry,
 * so the closing hint can name the shortcut just recorded.
 */
#include "Views/Onboarding/Widgets/OnboardingWindow.h"

#include "BelorDesign/Tokens/BelorLegibleContrast.h"
#include "BelorDesign/Tokens/BelorTint.h"
#include "BelorDesign/Views/BelorOnboardingShell.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Onboarding/Logic/OnboardingViewModel.h"
#include "Views/Onboarding/Widgets/OnboardingCompleteView.h"
#include "Views/Onboarding/Widgets/OnboardingFeaturesView.h"
#include "Views/Onboarding/Widgets/OnboardingPermissionView.h"
#include "Views/Onboarding/Widgets/OnboardingSetupView.h"
#include "Views/Onboarding/Widgets/OnboardingWelcomeView.h"
#include "Views/Shared/VimoColors.h"

#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace vimo {

OnboardingWindow::OnboardingWindow(OnboardingViewModel& viewModel, std::shared_ptr<HotkeyStoring> hotkeys,
                                   std::function<bool()> hasTray, QWidget* parent)
    : QWidget(parent), viewModel_(&viewModel), hotkeys_(std::move(hotkeys)), hasTray_(std::move(hasTray)) {
    // The default is asked at each call, so a tray that appears later is noticed the next time the
    // closing page shows.
    if (!hasTray_)
        hasTray_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    setObjectName(QStringLiteral("onboarding-view"));
    // Both before anything below is built: the parts read them as they are made.
    setBelorLegibleContrast(this, true);
    setBelorTint(this, VimoColors::accent(), VimoColors::onAccent());
    belorFollowAppearance(this, [this] {
        // Plain Qt parts (focus frames, selections) take the accent too.
        QPalette p = palette();
        // Starting from the current palette changes these two roles and leaves the other colours
        // as they were.
        p.setColor(QPalette::Highlight, VimoColors::accent().resolved());
        p.setColor(QPalette::HighlightedText, VimoColors::onAccent().resolved());
        setPalette(p);
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // A guarded copy, so finishing after the model has been destroyed does nothing.
    QPointer<OnboardingViewModel> model = viewModel_;
    shell_ = new BelorOnboardingShell(
        OnboardingViewModel::stepCount,
        [model] {
            if (model)
                model->finish();
        },
        [this](int step) {
            if (viewModel_)
                viewModel_->setStepIndex(step);
            return content(step);
        },
        this);
    column->addWidget(shell_);
}

QWidget* OnboardingWindow::content(int step) {
    // Built inside this view, so the parts find the tint; the shell takes them over.
    if (!viewModel_)
        return new QWidget(this);
    // The cases 0 to 4 must agree with OnboardingViewModel::stepCount, which is 5; a step added
    // there without a case here would show an empty page.
    switch (step) {
    case 0:
        return new OnboardingWelcomeView(this);
    case 1:
        return new OnboardingFeaturesView(this);
    case 2:
        return new OnboardingPermissionView(*viewModel_, this);
    case 3:
        return new OnboardingSetupView(*viewModel_, hotkeys_, this);
    case 4:
        return new OnboardingCompleteView(hotkeys_, hasTray_, this);
    default:
        return new QWidget(this);
    }
}

} // namespace vimo
