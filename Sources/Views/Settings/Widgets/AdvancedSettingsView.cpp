/*
 * Shows permission states, compatibility choices and the reset button, and keeps them in step with
 * the model. The constructor builds the fixed widgets; refresh() fills in what can change by
 * reading the model anew, once at the end of construction and then on each changed(). While the
 * pane is shown, a timer calls the model's tick(), whose outcome reaches the view only through
 * changed(). The pickers are given bindings to the settings record, and the reset runs from the
 * confirmation's callback.
 */
#include "Views/Settings/Widgets/AdvancedSettingsView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorButton.h"
#include "BelorDesign/Views/BelorSearchField.h"
#include "BelorDesign/Views/BelorStatusLabel.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Settings/Logic/SettingsChoices.h"
#include "Views/Settings/Widgets/ChoicePicker.h"
#include "Views/Settings/Widgets/PaneControls.h"
#include "Views/Settings/Widgets/SettingsConfirmationView.h"
#include "Views/Settings/Widgets/SettingsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace vimo {

// The ticker belongs to the pane as its child but is not started here. showEvent() starts it, so a
// pane that is built and never shown does not tick.
AdvancedSettingsView::AdvancedSettingsView(AdvancedSettingsModel& model, QWidget* parent)
    : QWidget(parent), model_(model), ticker_(new QTimer(this)) {
    setObjectName(QStringLiteral("settings.advanced"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(this);
    layout->addWidget(form);
    QWidget* content = form->content();

    // A titled row whose content is a status label, read out as one element.
    auto statusRow = [content](QVBoxLayout* section, const QString& title, const QString& objectName,
                               StatusSlot& slot) {
        auto* holder = new QWidget(content);
        holder->setObjectName(objectName + QStringLiteral(".row"));
        // The title becomes the name of the whole row, and showStatus() later sets the state as
        // its description on the same widget.
        holder->setAccessibleName(title);
        // Kept in the slot so that showStatus() can add the label after the stretch. Until the
        // first refresh() the row holds only its title.
        slot.row = new QHBoxLayout(holder);
        slot.row->setContentsMargins(0, 0, 0, 0);
        slot.row->addWidget(settingsRowTitle(title, holder), 0, Qt::AlignVCenter);
        slot.row->addStretch(1);
        // Each label that later fills the slot gets this name, so a lookup by name still works
        // after a swap.
        slot.objectName = objectName;
        section->addWidget(holder);
    };

    QVBoxLayout* permissions = form->addSection(QStringLiteral("Permissions"));
    statusRow(permissions, QStringLiteral("Accessibility"), QStringLiteral("settings.advanced.accessibility.status"),
              accessibility_);
    statusRow(permissions, QStringLiteral("Paste from Other Apps"),
              QStringLiteral("settings.advanced.pasteboard.status"), pasteboard_);
    QVBoxLayout* openStack = settingsStack(4);
    auto* open = new QPushButton(QStringLiteral("Open System Settings"), content);
    open->setObjectName(QStringLiteral("settings.advanced.openSystemSettings"));
    openStack->addWidget(open, 0, Qt::AlignLeft);
    systemSettingsNote_ = belorPlainLabel(QString(), BelorFont::caption(), content);
    systemSettingsNote_->setObjectName(QStringLiteral("settings.advanced.systemSettingsNote"));
    systemSettingsNote_->setWordWrap(true);
    systemSettingsNote_->hide();
    belorFollowAppearance(systemSettingsNote_,
                          [l = systemSettingsNote_] { belorSetTextColor(l, BelorColors::textSubdued().resolved()); });
    openStack->addWidget(systemSettingsNote_);
    permissions->addLayout(openStack);

    QVBoxLayout* compatibility = form->addSection(QStringLiteral("Compatibility"));
    statusRow(compatibility, QStringLiteral("Clipboard sharing"), QStringLiteral("settings.advanced.kvm"), kvm_);
    auto* polling = new ChoicePicker<PollingMode>(QStringLiteral("Check the clipboard"), settingsChoices<PollingMode>(),
                                                  model_.binding(&VimoSettings::pollingMode), content);
    polling->setObjectName(QStringLiteral("settings.advanced.polling"));
    // refresh() casts this pointer back to the PollingMode picker, so the type created here and
    // the type in that cast must change together.
    polling_ = polling;
    compatibility->addWidget(polling);
    QVBoxLayout* echoStack = settingsStack(4);
    auto* echo = new ChoicePicker<qint64>(QStringLiteral("Merge repeats within"), EchoWindowOption::choices(),
                                          model_.binding(&VimoSettings::echoWindowSeconds), content);
    echo->setObjectName(QStringLiteral("settings.advanced.echoWindow"));
    echoWindow_ = echo;
    echoStack->addWidget(echo);
    echoStack->addWidget(
        new BelorSettingsNote(QStringLiteral("Barrier, Deskflow and Input Leap carry text and images only."), content));
    compatibility->addLayout(echoStack);

    QVBoxLayout* data = form->addSection(QStringLiteral("Data"));
    auto* reset = new BelorDestructiveButton(QStringLiteral("Reset to Defaults"), content);
    reset->setObjectName(QStringLiteral("settings.advanced.reset"));
    data->addWidget(reset, 0, Qt::AlignLeft);

    // The callback ignores its argument because this pane only ever sets resetSettings(). A second
    // kind of confirmation here would have to be told apart before anything is reset.
    confirmation_ = settingsConfirmation(this, [this](const SettingsConfirmation&) { model_.resetToDefaults(); });

    ticker_->setObjectName(QStringLiteral("settings.advanced.ticker"));
    ticker_->setInterval(kTickMs);
    connect(ticker_, &QTimer::timeout, this, [this] { model_.tick(); });
    connect(open, &QAbstractButton::clicked, this, [this] { model_.openSystemSettings(); });
    connect(reset, &QAbstractButton::clicked, this,
            [this] { confirmation_->setConfirmation(SettingsConfirmation::resetSettings()); });
    connect(&model_, &SettingsPaneModel::changed, this, &AdvancedSettingsView::refresh);
    // Must come after the widgets are made: refresh() dereferences the note and both pickers, and
    // it creates the first status labels.
    refresh();
}

AdvancedSettingsView::~AdvancedSettingsView() = default;

// Shown again also after the window comes back from being minimised: the states may have changed meanwhile, and
// nothing probes while the pane cannot be seen. The reading is taken here, whole, so that the first picture after
// a long absence is not an old one; the ticks then list the processes off the GUI thread.
void AdvancedSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.refresh();
    // Starting a timer that already runs only restarts its interval, so a repeated show event does
    // not double the ticks.
    ticker_->start();
}

void AdvancedSettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Only the ticking ends. The connection to changed() stays, so a hidden pane still follows the
    // model.
    ticker_->stop();
}

// Leaves the label alone when text, tone and symbol all match, so a refresh that alters nothing in
// this row creates no widget. A difference in one of them, such as a new tone with the same text,
// swaps in a new label at the same place.
void AdvancedSettingsView::showStatus(StatusSlot& slot, const QString& text, BelorStatusTone tone,
                                      const QString& symbol) {
    if (slot.label && slot.label->text() == text && slot.label->tone() == tone && slot.label->symbolName() == symbol)
        return;
    auto* label = new BelorStatusLabel(text, tone, symbol, slot.row->parentWidget());
    label->setObjectName(slot.objectName);
    if (slot.label) {
        // The layout hands the old label's item back to be deleted.
        delete slot.row->replaceWidget(slot.label, label);
        // A layout item does not own its widget, so the label needs its own delete. That must
        // follow replaceWidget(), which uses the old label to find the place.
        delete slot.label;
    } else {
        slot.row->addWidget(label, 0, Qt::AlignVCenter);
    }
    slot.label = label;
    slot.row->parentWidget()->setAccessibleDescription(text);
}

// Reads every value again, whichever one changed; showStatus() returns early for the rows that
// stayed the same.
void AdvancedSettingsView::refresh() {
    using Model = AdvancedSettingsModel;
    const Model::Status access = model_.accessibilityStatus();
    showStatus(accessibility_, access.text, Model::belorTone(access.tone), Model::symbol(access.tone));
    const Model::Status pasteboard = model_.pasteboardStatus();
    showStatus(pasteboard_, pasteboard.text, Model::belorTone(pasteboard.tone), Model::symbol(pasteboard.tone));
    // Tone and symbol are constant here, so only a new text replaces this label.
    showStatus(kvm_, model_.kvmText(), BelorStatusTone::neutral, QStringLiteral("arrow.left.arrow.right"));
    const std::optional<QString> note = model_.systemSettingsNote();
    // Without a note the label is both emptied and hidden, so an earlier note does not linger.
    systemSettingsNote_->setText(note.value_or(QString()));
    systemSettingsNote_->setVisible(note.has_value());
    // Both casts hold because the constructor assigns exactly these picker types. The pickers are
    // refreshed here so that they also show a value changed elsewhere, such as by a reset.
    static_cast<ChoicePicker<PollingMode>*>(polling_)->refresh();
    static_cast<ChoicePicker<qint64>*>(echoWindow_)->refresh();
}

} // namespace vimo
