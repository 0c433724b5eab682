#pragma once

#include "Views/MenuBar/Logic/HotkeyStoring.h"

#include <QObject>
#include <memory>
#include <optional>

namespace vimo {

// The panel hotkey as the first-run window and the General settings pane show and change it with a shortcut
// recorder. Each instance reads the store once, when it is made; a change made through another instance reaches
// this one only through the store.
class PanelHotkey final : public QObject {
    Q_OBJECT
public:
    // ⇧⌘C: Super+Shift+C.
    static constexpr BelorShortcut defaultShortcut{
        8, BelorShortcut::Modifiers(BelorShortcut::Modifiers::shiftRaw | BelorShortcut::Modifiers::commandRaw)};

    explicit PanelHotkey(std::shared_ptr<HotkeyStoring> store, QObject* parent = nullptr);

    // None when the hotkey is cleared.
    std::optional<BelorShortcut> shortcut() const { return shortcut_; }
    // A value equal to the current one writes nothing; any other goes to the store.
    void setShortcut(std::optional<BelorShortcut> shortcut);

    HotkeyStoring& store() const { return *store_; }

signals:
    void shortcutChanged();

private:
    std::shared_ptr<HotkeyStoring> store_;
    std::optional<BelorShortcut> shortcut_;
};

} // namespace vimo
