/*
 * Lays out a permission's texts beside two alternatives, a status label and an action button, of
 * which one is visible according to granted_. Both are created up front, so setGranted only
 * switches visibility. Clicking the button runs the caller's action and leaves granted_ alone, so
 * the row changes only when setGranted is called.
 */
#include "BelorDesign/Views/BelorPermissionRow.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorOnboardingShell.h"
#include "BelorDesign/Views/BelorStatusLabel.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vimo {

BelorPermissionRow::BelorPermissionRow(const QString& title, const QString& detail, bool isGranted,
                                       const QString& grantedText, const QString& actionTitle,
                                       std::function<void()> action, QWidget* parent)
    : QWidget(parent), granted_(isGranted) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = belorPlainLabel(title, BelorFont::system(13, QFont::DemiBold), this);
    auto* detailLabel = belorPlainLabel(detail, BelorFont::caption(), this);
    detailLabel->setWordWrap(true); // wraps, never cut off
    texts->addWidget(titleLabel);
    texts->addWidget(detailLabel);
    row->addLayout(texts, 1);
    status_ = new BelorStatusLabel(grantedText, BelorStatusTone::success, std::nullopt, this);
    button_ = belorProminentButton(actionTitle, this);
    // Replaces the 13 point font set by belorProminentButton. It lasts, because that function's
    // appearance callback resets only the style sheet.
    button_->setFont(BelorFont::system(11, QFont::Medium));
    // The callback is copied into the connection, and an empty one makes the click do nothing.
    connect(button_, &QPushButton::clicked, this, [action] {
        if (action)
            action();
    });
    row->addWidget(status_, 0, Qt::AlignVCenter);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    // A layout gives hidden widgets no space, so the visible one of the two sits at the trailing
    // edge.
    status_->setVisible(granted_);
    button_->setVisible(!granted_);
    belorFollowAppearance(this, [titleLabel, detailLabel] {
        belorSetTextColor(titleLabel, BelorColors::text().resolved());
        belorSetTextColor(detailLabel, BelorColors::textSubdued().resolved());
    });
}

// Emits no signal, and repeating the current value changes nothing.
void BelorPermissionRow::setGranted(bool granted) {
    granted_ = granted;
    status_->setVisible(granted_);
    button_->setVisible(!granted_);
}

void BelorPermissionRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    belorFillRoundedRect(p, rect(), 8, BelorColors::surfaceSecondary().resolved());
    // Drawn after the fill, which would otherwise cover the inner part of the border.
    belorStrokeRoundedRect(p, rect(), 8, BelorColors::border().resolved(), 0.5);
}

} // namespace vimo
