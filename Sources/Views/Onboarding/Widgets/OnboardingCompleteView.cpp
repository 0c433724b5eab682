/*
 * Builds the closing page and keeps its hint in step with the current shortcut and tray. The hint
 * text is worked out by OnboardingViewModel::completeHint() from what the registry and the tray
 * callback answer, once at construction and again at each show, so nothing has to notify this page
 * of a change.
 */
#include "Views/Onboarding/Widgets/OnboardingCompleteView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/MenuBar/Logic/HotkeyStoring.h"
#include "Views/Onboarding/Logic/OnboardingViewModel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vimo {

OnboardingCompleteView::OnboardingCompleteView(std::shared_ptr<HotkeyStoring> hotkeys, std::function<bool()> hasTray,
                                               QWidget* parent)
    : QWidget(parent), hotkeys_(std::move(hotkeys)), hasTray_(std::move(hasTray)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height, which keeps the block vertically
    // centred.
    column->addStretch(1);
    auto* symbol = new BelorSymbolView(QStringLiteral("checkmark.circle"), 56, this);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    auto* title = belorPlainLabel(QStringLiteral("You\u2019re All Set!"), BelorFont::display(), this);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(8);
    hint_ = belorPlainLabel(QString(), BelorFont::body(), this);
    hint_->setObjectName(QStringLiteral("onboarding.complete.hint"));
    hint_->setAlignment(Qt::AlignHCenter);
    hint_->setWordWrap(true);
    column->addWidget(hint_);
    column->addSpacing(24);
    column->addStretch(1);
    // Needs hint_ to exist, and gives hint() a text even before the page is first shown.
    refreshHint();
    belorFollowAppearance(this, [symbol, title, this] {
        symbol->setColor(BelorColors::successText().resolved());
        belorSetTextColor(title, BelorColors::text().resolved());
        belorSetTextColor(hint_, BelorColors::textSubdued().resolved());
    });
}

QString OnboardingCompleteView::hint() const {
    return hint_->text();
}

void OnboardingCompleteView::refreshHint() {
    const std::optional<BelorShortcut> shortcut = hotkeys_ ? hotkeys_->shortcut() : std::nullopt;
    // A missing registry counts as no shortcut and an empty tray callback as no tray, so with
    // neither the hint says to start Vimo again.
    hint_->setText(OnboardingViewModel::completeHint(shortcut, hasTray_ && hasTray_()));
}

void OnboardingCompleteView::showEvent(QShowEvent* e) {
    // The user may have changed or cleared the shortcut on the step before.
    refreshHint();
    QWidget::showEvent(e);
}

} // namespace vimo
