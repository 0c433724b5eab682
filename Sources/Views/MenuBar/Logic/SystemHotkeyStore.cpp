/*
 * Adapts the global shortcut registry to the hotkey store interface, translating between the
 * registry's combinations and the program's shortcuts. Nothing is cached here: reads and writes go
 * straight to the registry under togglePanel(), while usedBy() asks by combination instead of by
 * name.
 */
#include "Views/MenuBar/Logic/SystemHotkeyStore.h"

#include "Views/MenuBar/Logic/PanelHotkey.h"

#include <algorithm>

namespace vimo {

const ShortcutName& SystemHotkeyStore::togglePanel() {
    static const ShortcutName name{QStringLiteral("togglePanel"), combination(PanelHotkey::defaultShortcut)};
    return name;
}

BelorShortcut SystemHotkeyStore::shortcut(const ShortcutCombination& combination) {
    // Clamped before the narrowing, because a plain cast would wrap: 65544 would turn into 8, the
    // default hotkey's key, instead of 65535.
    return BelorShortcut{quint16(std::clamp<qint64>(combination.keyCode, 0, 65535)),
                         BelorShortcut::Modifiers::fromX11State(combination.modifierFlags)};
}

ShortcutCombination SystemHotkeyStore::combination(const BelorShortcut& shortcut) {
    return ShortcutCombination{shortcut.keyCode, shortcut.modifiers.x11State()};
}

std::optional<BelorShortcut> SystemHotkeyStore::shortcut() const {
    const std::optional<ShortcutCombination> stored = registry_.combination(togglePanel());
    // A missing combination is passed on as none, not replaced by the default.
    if (!stored)
        return std::nullopt;
    return shortcut(*stored);
}

void SystemHotkeyStore::setShortcut(std::optional<BelorShortcut> shortcut) {
    registry_.setCombination(togglePanel(),
                             shortcut ? std::optional<ShortcutCombination>(combination(*shortcut)) : std::nullopt);
}

void SystemHotkeyStore::setPaused(bool paused) {
    registry_.setEnabled(togglePanel(), !paused);
}

bool SystemHotkeyStore::isSaved() const {
    return registry_.isSaved(togglePanel());
}

std::optional<QString> SystemHotkeyStore::usedBy(const BelorShortcut& shortcut) const {
    return registry_.usedBy(combination(shortcut));
}

} // namespace vimo
