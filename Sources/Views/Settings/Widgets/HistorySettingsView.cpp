/*
 * Lays out the controls for history limits, image handling, usage figures and clearing. User
 * changes go to the model through bindings or set(), and the model's change signal brings
 * everything back through refresh(), which also fills the usage texts and meter that are created
 * blank. Clearing takes two steps: the button puts up a confirmation, and the confirmation's
 * callback starts the clear. Usage statistics are requested when the program shows the pane.
 */
#include "Views/Settings/Widgets/HistorySettingsView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorButton.h"
#include "BelorDesign/Views/BelorSlider.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Settings/Widgets/ChoicePicker.h"
#include "Views/Settings/Widgets/SettingsConfirmationView.h"
#include "Views/Settings/Widgets/SettingsControls.h"
#include "Views/Settings/Widgets/SettingsForm.h"
#include "Views/Settings/Widgets/SettingsMeterBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vimo {

// Connections and the first refresh() come last because refresh() dereferences nearly every
// control made above. A new control that refresh() touches has to be created before that call.
HistorySettingsView::HistorySettingsView(HistorySettingsModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("settings.history"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(this);
    layout->addWidget(form);
    QWidget* content = form->content();
    const VimoSettings settings = model_.store().snapshot();

    QVBoxLayout* keep = form->addSection(QStringLiteral("Keep"));
    // The choices come from the model as plain qint64 values rather than from a fixed enum list,
    // so they may differ from one refresh to the next.
    auto* keepUpTo =
        new ChoicePicker<qint64>(QStringLiteral("Keep up to"), model_.keepChoices(), model_.keepBinding(), content);
    keepUpTo->setObjectName(QStringLiteral("settings.history.keepUpTo"));
    // Stored through the base class; refresh() casts back to ChoicePicker<qint64> without a
    // runtime check. Changing the value type here means changing that cast as well, and the same
    // goes for the two enum pickers below.
    keepUpTo_ = keepUpTo;
    keep->addWidget(keepUpTo);
    auto* retention =
        new ChoicePicker<RetentionOption>(QStringLiteral("Remove clips older than"), settingsChoices<RetentionOption>(),
                                          model_.retentionBinding(), content);
    retention->setObjectName(QStringLiteral("settings.history.retention"));
    retention_ = retention;
    keep->addWidget(retention);
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(settingsRowTitle(QStringLiteral("Storage limit"), content), 0, Qt::AlignVCenter);
    // The slider works in doubles while the setting is converted from its own type, here and again
    // in refresh().
    storageLimit_ =
        new BelorSlider(double(settings.storageLimitMB), 50, 2048, 25, QStringLiteral("MB"), 0, std::nullopt, content);
    storageLimit_->setObjectName(QStringLiteral("settings.history.storageLimit"));
    storageLimit_->setAccessibleName(QStringLiteral("Storage limit"));
    limitRow->addWidget(storageLimit_, 1, Qt::AlignVCenter);
    keep->addLayout(limitRow);

    QVBoxLayout* images = form->addSection(QStringLiteral("Images"));
    auto* shrink = new ChoicePicker<ImageShrinkThreshold>(QStringLiteral("Shrink large images"),
                                                          settingsChoices<ImageShrinkThreshold>(),
                                                          model_.binding(&VimoSettings::imageShrink), content);
    shrink->setObjectName(QStringLiteral("settings.history.shrinkImages"));
    shrinkImages_ = shrink;
    images->addWidget(shrink);
    findText_ = settingsToggle(QStringLiteral("Find text in images"), settings.findTextInImages,
                               QStringLiteral("settings.history.findTextInImages"), content);
    images->addWidget(findText_);

    QVBoxLayout* usage = form->addSection(QStringLiteral("Usage"));
    // The section's layout is what addSection() returns; the object name goes on the widget that
    // layout belongs to, so the whole usage group can be found by name.
    usage->parentWidget()->setObjectName(QStringLiteral("settings.history.usage"));
    QVBoxLayout* usageStack = settingsStack(8);
    auto* usageRow = new QHBoxLayout;
    // Title, summary and meter start empty or at zero and get their real contents from the
    // refresh() at the end of the constructor.
    usageTitle_ = settingsRowTitle(QString(), content);
    usageTitle_->setObjectName(QStringLiteral("settings.history.usage.title"));
    usageSummary_ = belorPlainLabel(QString(), BelorFont::caption(), content);
    usageSummary_->setObjectName(QStringLiteral("settings.history.usage.summary"));
    // The label pointer is copied into the callback instead of capturing this, so recolouring does
    // not depend on the view's members. The colour is resolved inside the callback so that each
    // run uses the current appearance.
    belorFollowAppearance(usageSummary_,
                          [l = usageSummary_] { belorSetTextColor(l, BelorColors::textSubdued().resolved()); });
    usageRow->addWidget(usageTitle_, 0, Qt::AlignVCenter);
    usageRow->addStretch(1);
    usageRow->addWidget(usageSummary_, 0, Qt::AlignVCenter);
    usageStack->addLayout(usageRow);
    meter_ = new SettingsMeterBar(0, content);
    meter_->setObjectName(QStringLiteral("settings.history.usage.meter"));
    usageStack->addWidget(meter_);
    usage->addLayout(usageStack);

    QVBoxLayout* data = form->addSection(QStringLiteral("Data"));
    QVBoxLayout* dataStack = settingsStack(4);
    auto* dataRow = new QHBoxLayout;
    dataRow->addWidget(settingsRowTitle(QStringLiteral("Remove everything except pinned clips"), content), 0,
                       Qt::AlignVCenter);
    dataRow->addStretch(1);
    clear_ = new BelorDestructiveButton(QStringLiteral("Clear History\u2026"), content);
    clear_->setObjectName(QStringLiteral("settings.history.clear"));
    dataRow->addWidget(clear_, 0, Qt::AlignVCenter);
    dataStack->addLayout(dataRow);
    clearError_ = settingsErrorLine(QStringLiteral("settings.history.clearError"), content);
    dataStack->addWidget(clearError_);
    data->addLayout(dataStack);

    // This callback is the one place in the view that starts a clear. It ignores its argument
    // because the pane has a single kind of confirmation.
    confirmation_ = settingsConfirmation(this, [this](const SettingsConfirmation&) { model_.clearHistory(); });

    // The limit is written through its own binding, which takes the slider's double, and not
    // through set() with a field pointer as the toggle below does.
    connect(storageLimit_, &BelorSlider::valueChanged, this,
            [this](double mb) { model_.storageLimitBinding().set(mb); });
    connect(findText_, &BelorToggle::toggled, this,
            [this](bool on) { model_.set(&VimoSettings::findTextInImages, on); });
    // The confirmation is asked for at click time, so it is built from the model's state at that
    // moment rather than from when the pane was made.
    connect(clear_, &QAbstractButton::clicked, this,
            [this] { confirmation_->setConfirmation(model_.clearConfirmation()); });
    connect(&model_, &SettingsPaneModel::changed, this, &HistorySettingsView::refresh);
    refresh();
}

HistorySettingsView::~HistorySettingsView() = default;

// Statistics are read when the program shows the pane, not when the window system restores the
// window. Whatever the model then signals arrives through refresh().
void HistorySettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        model_.readStats();
}

void HistorySettingsView::refresh() {
    const VimoSettings settings = model_.store().snapshot();
    // This picker is given a fresh list, since its choices belong to the model; the enum pickers
    // below have fixed choices and just need to show the current value again.
    static_cast<ChoicePicker<qint64>*>(keepUpTo_)->setChoices(model_.keepChoices());
    static_cast<ChoicePicker<RetentionOption>*>(retention_)->refresh();
    // While the user is typing in the slider's label the stored value is held back. Otherwise a
    // change signalled for another reason, such as new usage figures, could replace a half-typed
    // number.
    if (!storageLimit_->label()->isEditing())
        storageLimit_->setValue(double(settings.storageLimitMB));
    static_cast<ChoicePicker<ImageShrinkThreshold>*>(shrinkImages_)->refresh();
    showToggleValue(findText_, settings.findTextInImages);
    usageTitle_->setText(model_.usageTitle());
    usageSummary_->setText(model_.usageSummary());
    meter_->setFraction(model_.usageFraction());
    // The button is disabled while a clear is running, so a second one cannot be started from it,
    // and it comes back at the first refresh after the model reports the clear is over.
    clear_->setEnabled(!model_.isClearing());
    // An absent error empties and hides the line, so a failure message goes away once the model
    // drops it.
    clearError_->setText(model_.clearError().value_or(QString()));
    clearError_->setVisible(model_.clearError().has_value());
}

} // namespace vimo
