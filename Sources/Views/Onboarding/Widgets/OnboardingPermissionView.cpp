/*
 * Shows the permission state held by the model and passes requests for access to the router. State
 * flows one way: the model polls while the page is visible, permissionsChanged leads to refresh(),
 * and refresh() sets the rows and the shield from the model's flags. The buttons do not touch
 * those flags, so a row changes once a later read finds the permission granted. The model is held
 * through a QPointer, and the page stops following it if it goes first.
 */
#include "Views/Onboarding/Widgets/OnboardingPermissionView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Tokens/BelorTint.h"
#include "BelorDesign/Views/BelorPermissionRow.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Protocols/AppServices.h"
#include "Views/Onboarding/Logic/OnboardingViewModel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vimo {

QString OnboardingPermissionView::sentence(bool showsPasteboardRow) {
    return showsPasteboardRow ? QStringLiteral("Vimo needs two permissions to work.")
                              : QStringLiteral("Vimo needs one permission to work.");
}

OnboardingPermissionView::OnboardingPermissionView(OnboardingViewModel& viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(&viewModel) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    column->addStretch(1);
    symbol_ = new BelorSymbolView(QStringLiteral("shield"), 56, this);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    auto* title = belorPlainLabel(QStringLiteral("Permissions"), BelorFont::display(), this);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(8);
    auto* text = belorPlainLabel(sentence(viewModel.showsPasteboardRow()), BelorFont::body(), this);
    text->setObjectName(QStringLiteral("onboarding.permission.sentence"));
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    column->addSpacing(20);

    auto* rows = new QWidget(this);
    rows->setFixedWidth(400);
    auto* rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(8);
    // The button handlers capture the router itself, not the view or the model, so the router must
    // outlive the buttons.
    AppRouting* router = &viewModel.router();
    accessibilityRow_ = new BelorPermissionRow(
        QStringLiteral("Accessibility"), QStringLiteral("Lets Vimo paste for you and redact secrets."),
        viewModel.accessibilityGranted(), QStringLiteral("Granted"), QStringLiteral("Allow"),
        [router] { router->requestAccessibility(); }, rows);
    accessibilityRow_->setObjectName(QStringLiteral("onboarding.permission.accessibility"));
    rowColumn->addWidget(accessibilityRow_);
    // Without this row pasteboardRow_ stays null, which refresh() checks. The choice is made once
    // here and matches the sentence above, which reads the same flag.
    if (viewModel.showsPasteboardRow()) {
        pasteboardRow_ = new BelorPermissionRow(
            QStringLiteral("Paste from Other Apps"), QStringLiteral("Lets Vimo see what you copy. macOS 26 and later."),
            viewModel.pasteboardGranted(), QStringLiteral("Granted"), QStringLiteral("Allow"),
            [router] { router->openPasteboardPrivacySettings(); }, rows);
        pasteboardRow_->setObjectName(QStringLiteral("onboarding.permission.pasteboard"));
        rowColumn->addWidget(pasteboardRow_);
    }
    column->addWidget(rows, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    auto* link = new QPushButton(QStringLiteral("Open System Settings"), this);
    link->setObjectName(QStringLiteral("onboarding.openSystemSettings"));
    link->setFont(BelorFont::caption());
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 2px 4px; }"));
    // Makes the same request as the Allow button of the Accessibility row, whether or not access
    // has been granted.
    connect(link, &QPushButton::clicked, this, [router] { router->requestAccessibility(); });
    column->addWidget(link, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The model emits this only when a flag changes, so the polls in between cause no repainting
    // here.
    connect(&viewModel, &OnboardingViewModel::permissionsChanged, this, &OnboardingPermissionView::refresh);
    belorFollowAppearance(this, [this, title, text, link] {
        belorSetTextColor(title, BelorColors::text().resolved());
        belorSetTextColor(text, BelorColors::textSubdued().resolved());
        belorSetTextColor(link, belorTint(link));
        // The shield's colour depends on the appearance as well as on the permissions, so it is
        // set again here and not only when a permission changes.
        refresh();
    });
}

void OnboardingPermissionView::refresh() {
    // The QPointer turns null when the model is destroyed; the rows then keep their last state.
    if (!viewModel_)
        return;
    accessibilityRow_->setGranted(viewModel_->accessibilityGranted());
    if (pasteboardRow_)
        pasteboardRow_->setGranted(viewModel_->pasteboardGranted());
    // Where the clipboard row is hidden, Accessibility alone is enough for the check mark and the
    // success colour.
    const bool all = viewModel_->allGranted();
    symbol_->setName(all ? QStringLiteral("checkmark.shield") : QStringLiteral("shield"));
    symbol_->setColor(all ? BelorColors::successText().resolved() : BelorColors::warningText().resolved());
}

void OnboardingPermissionView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!viewModel_)
        return;
    // Nothing polls on behalf of this page while it is hidden, so the flags may be out of date
    // when it returns.
    viewModel_->refreshPermissions();
    // Pairs with stopPolling() in hideEvent(). Showing the page twice does not double the polling,
    // because a new start replaces the running one.
    viewModel_->startPolling();
}

void OnboardingPermissionView::hideEvent(QHideEvent* e) {
    // Without this the clock would go on reading the permissions every second after the user has
    // moved to another step.
    if (viewModel_)
        viewModel_->stopPolling();
    QWidget::hideEvent(e);
}

} // namespace vimo
