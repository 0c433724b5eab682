#pragma once

#include "Views/MenuBar/Logic/HotkeyStoring.h"
#include "Views/Settings/Logic/GeneralSettingsModel.h"

#include <QWidget>
#include <memory>

class QLabel;

namespace vimo {

class BelorShortcutRecorder;
class BelorToggle;
class ChoicePickerBase;
class PanelHotkey;

// The General pane: launch at login and the taskbar icon, the shortcut that opens the panel, and where the panel
// opens with or without its preview column. Controls write only what the user changes; a change made elsewhere is
// shown under signal blockers, so showing it writes nothing.
class GeneralSettingsView final : public QWidget {
    Q_OBJECT
public:
    // `hotkeys` is the registry's "togglePanel", read once now; the recorder writes to it and pauses it while it
    // records.
    GeneralSettingsView(GeneralSettingsModel& model, std::shared_ptr<HotkeyStoring> hotkeys, QWidget* parent = nullptr);
    ~GeneralSettingsView() override;

    PanelHotkey& hotkey() const { return *hotkey_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showShortcutSaved();

    GeneralSettingsModel& model_;
    std::unique_ptr<PanelHotkey> hotkey_;
    BelorToggle* launchAtLogin_;
    QLabel* loginError_;
    BelorToggle* showInDock_;
    BelorShortcutRecorder* recorder_;
    QLabel* shortcutUnsaved_;
    ChoicePickerBase* panelPosition_;
    BelorToggle* showPreviewPane_;
};

} // namespace vimo
