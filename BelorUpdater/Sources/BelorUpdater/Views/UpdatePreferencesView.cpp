/*
 * Lays out the update preferences form and keeps it in step with its view model. User actions go
 * to the model first, and refresh() then copies the model's values back into the widgets, so the
 * form holds no state of its own.
 */
#include "BelorUpdater/Views/UpdatePreferencesView.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vimo {

UpdatePreferencesView::UpdatePreferencesView(std::unique_ptr<UpdatePreferencesViewModel> viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)) {
    setMinimumWidth(420);

    auto* group = new QGroupBox(this);
    auto* form = new QFormLayout(group);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);

    toggle_ = new QCheckBox(QStringLiteral("Check for updates automatically"), group);
    toggle_->setObjectName(QStringLiteral("updates.automaticallyChecks"));
    form->addRow(toggle_);

    auto* lastCheckedLabel = new QLabel(QStringLiteral("Last checked"), group);
    lastChecked_ = new QLabel(group);
    lastChecked_->setObjectName(QStringLiteral("updates.lastChecked"));
    // Plain text keeps Qt from reading the formatted date as markup.
    lastChecked_->setTextFormat(Qt::PlainText);
    lastChecked_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lastChecked_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The value label would otherwise be announced without saying what the date stands for.
    lastChecked_->setAccessibleName(lastCheckedLabel->text());
    lastCheckedLabel->setBuddy(lastChecked_);
    form->addRow(lastCheckedLabel, lastChecked_);

    checkNow_ = new QPushButton(QStringLiteral("Check Now"), group);
    checkNow_->setObjectName(QStringLiteral("updates.checkNow"));
    // Inside a QDialog an auto-default button can be triggered by Return; this switches that off.
    checkNow_->setAutoDefault(false);
    form->addRow(checkNow_);
    form->setAlignment(checkNow_, Qt::AlignLeft);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);

    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) {
        viewModel_->setAutomaticallyChecks(on);
        refresh();
    });
    connect(checkNow_, &QPushButton::clicked, this, [this] {
        viewModel_->checkNow();
        refresh();
    });
    // Fills the widgets once at construction, before the form is first shown.
    refresh();
}

UpdatePreferencesView::~UpdatePreferencesView() = default;

void UpdatePreferencesView::refresh() {
    {
        // Without the blocker setChecked() would emit toggled when the value differs, and the slot
        // would write it back to the service and call refresh() again.
        const QSignalBlocker blocker(toggle_);
        toggle_->setChecked(viewModel_->automaticallyChecks());
    }
    lastChecked_->setText(viewModel_->lastCheckedDescription());
}

void UpdatePreferencesView::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

} // namespace vimo
