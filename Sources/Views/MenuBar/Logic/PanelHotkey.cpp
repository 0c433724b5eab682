/*
 * Keeps its own copy of the stored hotkey and passes each real change on to the store before
 * emitting shortcutChanged().
 */
#include "Views/MenuBar/Logic/PanelHotkey.h"

namespace vimo {

PanelHotkey::PanelHotkey(std::shared_ptr<HotkeyStoring> store, QObject* parent)
    : QObject(parent), store_(std::move(store)), shortcut_(store_->shortcut()) {}

void PanelHotkey::setShortcut(std::optional<BelorShortcut> shortcut) {
    if (shortcut == shortcut_)
        return;
    shortcut_ = shortcut;
    store_->setShortcut(shortcut);
    emit shortcutChanged();
}

} // namespace vimo
