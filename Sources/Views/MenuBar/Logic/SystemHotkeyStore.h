#pragma once

#include "Views/MenuBar/Logic/GlobalShortcutRegistry.h"
#include "Views/MenuBar/Logic/HotkeyStoring.h"

namespace vimo {

// The panel hotkey as the global shortcut registry keeps it, under the name "togglePanel".
class SystemHotkeyStore final : public HotkeyStoring {
public:
    // The registry must outlive the store.
    explicit SystemHotkeyStore(GlobalShortcutRegistry& registry) : registry_(registry) {}

    // The one name the program defines, with its default ⇧⌘C.
    static const ShortcutName& togglePanel();

    std::optional<BelorShortcut> shortcut() const override;
    void setShortcut(std::optional<BelorShortcut> shortcut) override;
    void setPaused(bool paused) override;
    std::optional<QString> usedBy(const BelorShortcut& shortcut) const override;
    bool isSaved() const override;

    // The registry's combination as a shortcut: the key code clamped into 0…65535, the modifiers read from the
    // event flags.
    static BelorShortcut shortcut(const ShortcutCombination& combination);
    static ShortcutCombination combination(const BelorShortcut& shortcut);

private:
    GlobalShortcutRegistry& registry_;
};

} // namespace vimo
