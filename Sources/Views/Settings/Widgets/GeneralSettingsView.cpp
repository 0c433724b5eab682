/*
 * Builds a form of startup, shortcut and panel controls and ties each one to stored state. Most
 * controls start from a settings snapshot or the model, write the user's change through the model,
 * and are redrawn by refresh() when the model signals a change. The shortcut takes its own path:
 * the recorder feeds the hotkey object, and the line under it then reports whether the store kept
 * the new value. Launch at Login is read again from the model when the pane is shown.
 */
#include "Views/Settings/Widgets/GeneralSettingsView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorButton.h"
#include "BelorDesign/Views/BelorSearchField.h"
#include "BelorDesign/Views/BelorShortcutRecorder.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/MenuBar/Logic/PanelHotkey.h"
#include "Views/Settings/Logic/SettingsChoices.h"
#include "Views/Settings/Widgets/ChoicePicker.h"
#include "Views/Settings/Widgets/SettingsControls.h"
#include "Views/Settings/Widgets/SettingsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vimo {

// The model is held by reference and must outlive the view. The hotkey store is copied into
// PanelHotkey rather than moved, because the recorder's callbacks further down take their own
// shared copies of it.
GeneralSettingsView::GeneralSettingsView(GeneralSettingsModel& model, std::shared_ptr<HotkeyStoring> hotkeys,
                                         QWidget* parent)
    : QWidget(parent), model_(model), hotkey_(std::make_unique<PanelHotkey>(hotkeys)) {
    setObjectName(QStringLiteral("settings.general"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new SettingsForm(this);
    layout->addWidget(form);
    QWidget* content = form->content();

    const VimoSettings settings = model_.store().snapshot();
    QVBoxLayout* startup = form->addSection(QStringLiteral("Startup"));
    QVBoxLayout* login = settingsStack(4);
    // This value comes from the model and not from the settings snapshot, as does the error text
    // beneath it; the snapshot has no part in launch at login here.
    launchAtLogin_ = settingsToggle(QStringLiteral("Launch at Login"), model_.launchAtLogin(),
                                    QStringLiteral("settings.general.launchAtLogin"), content);
    loginError_ = settingsErrorLine(QStringLiteral("settings.general.launchAtLoginError"), content);
    login->addWidget(launchAtLogin_);
    login->addWidget(loginError_);
    startup->addLayout(login);
    showInDock_ = settingsToggle(QStringLiteral("Show icon in Dock"), settings.showInDock,
                                 QStringLiteral("settings.general.showInDock"), content);
    startup->addWidget(showInDock_);

    QVBoxLayout* shortcut = form->addSection(QStringLiteral("Shortcut"));
    QVBoxLayout* shortcutStack = settingsStack(4);
    auto* row = new QHBoxLayout;
    auto* title = settingsRowTitle(QStringLiteral("Open Vimo"), content);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The callbacks hold the store itself: the recorder ends a recording (and resumes the hotkey) while it is
    // being destroyed, after this view's members are gone.
    recorder_ = new BelorShortcutRecorder(
        QStringLiteral("Open Vimo"), hotkey_->shortcut(), PanelHotkey::defaultShortcut,
        [hotkeys](const BelorShortcut& s) { return hotkeys->usedBy(s); },
        [hotkeys](bool recording) { hotkeys->setPaused(recording); }, content);
    recorder_->setObjectName(QStringLiteral("settings.general.shortcut"));
    row->addWidget(recorder_, 0, Qt::AlignVCenter);
    shortcutStack->addLayout(row);
    // Starts hidden, as settingsErrorLine() leaves it, and gets its fixed text once. After that
    // only its visibility changes, in showShortcutSaved().
    shortcutUnsaved_ = settingsErrorLine(QStringLiteral("settings.general.shortcutUnsaved"), content);
    shortcutUnsaved_->setText(
        QStringLiteral("Vimo couldn\u2019t save this shortcut. It works until Vimo quits; then the one before it "
                       "is back."));
    shortcutStack->addWidget(shortcutUnsaved_);
    shortcutStack->addWidget(new BelorSettingsNote(QStringLiteral("Click the shortcut to record a new one."), content));
    shortcut->addLayout(shortcutStack);

    QVBoxLayout* panel = form->addSection(QStringLiteral("Panel"));
    auto* position = new ChoicePicker<PanelPosition>(QStringLiteral("Open panel at"), settingsChoices<PanelPosition>(),
                                                     model_.binding(&VimoSettings::panelPosition), content);
    position->setObjectName(QStringLiteral("settings.general.panelPosition"));
    // Kept as the base pointer because the header only forward-declares the picker's base.
    // refresh() casts it back, so the type created here and the type in that cast must stay the
    // same.
    panelPosition_ = position;
    panel->addWidget(position);
    showPreviewPane_ = settingsToggle(QStringLiteral("Show preview pane"), settings.showPreviewPane,
                                      QStringLiteral("settings.general.showPreviewPane"), content);
    panel->addWidget(showPreviewPane_);

    // The handlers are connected after the controls have their first values, so building the pane
    // writes nothing to the model.
    connect(launchAtLogin_, &BelorToggle::toggled, this, [this](bool on) { model_.setLaunchAtLogin(on); });
    connect(showInDock_, &BelorToggle::toggled, this, [this](bool on) { model_.set(&VimoSettings::showInDock, on); });
    connect(showPreviewPane_, &BelorToggle::toggled, this,
            [this](bool on) { model_.set(&VimoSettings::showPreviewPane, on); });
    // The order matters: setShortcut() has to run first, since showShortcutSaved() asks the store
    // about the outcome of that write.
    connect(recorder_, &BelorShortcutRecorder::shortcutChanged, this, [this] {
        hotkey_->setShortcut(recorder_->shortcut());
        showShortcutSaved();
    });
    connect(&model_, &SettingsPaneModel::changed, this, &GeneralSettingsView::refresh);
    refresh();
}

// Defined here, where PanelHotkey is a complete type. The header only forward-declares it, and the
// unique_ptr member could not be destroyed from there.
GeneralSettingsView::~GeneralSettingsView() = default;

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Those are skipped, so the reading happens when the program itself shows the pane.
void GeneralSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A change made outside the program while another section was shown.
    if (!event->spontaneous())
        model_.readLaunchAtLogin();
}

// Puts the model's current state into the controls. The shortcut recorder and its unsaved line are
// not touched here; they change through the recorder's own signal.
void GeneralSettingsView::refresh() {
    const VimoSettings settings = model_.store().snapshot();
    showToggleValue(launchAtLogin_, model_.launchAtLogin());
    // With no error the text becomes empty and the line is hidden, so an old message cannot linger
    // after a later success.
    loginError_->setText(model_.loginError().value_or(QString()));
    loginError_->setVisible(model_.loginError().has_value());
    showToggleValue(showInDock_, settings.showInDock);
    showToggleValue(showPreviewPane_, settings.showPreviewPane);
    static_cast<ChoicePicker<PanelPosition>*>(panelPosition_)->refresh();
}

// Called after a recorded shortcut has been handed to the hotkey, so the line reflects the latest
// attempt and disappears again once one is saved.
void GeneralSettingsView::showShortcutSaved() {
    shortcutUnsaved_->setVisible(!hotkey_->store().isSaved());
}

} // namespace vimo
