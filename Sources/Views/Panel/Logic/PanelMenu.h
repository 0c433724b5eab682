#pragma once

#include "Models/ClipItem.h"
#include "Views/Panel/Logic/PanelMenuAction.h"

#include <QList>
#include <QString>

namespace vimo {

// One entry of a row's context menu. The shortcut is a reminder of the panel's key for the same action, shown
// after the title; the menu itself binds no key.
struct PanelMenuEntry {
    PanelMenuAction action = PanelMenuAction::paste;
    QString title;
    QString shortcut; // empty when the action has no key
    bool dividerAbove = false;

    QString id() const { return title; }
    // The title alone, or the title, two spaces and the shortcut.
    QString label() const;

    friend bool operator==(const PanelMenuEntry&, const PanelMenuEntry&) = default;
};

namespace PanelMenu {

// The seven entries for an item, in menu order; only the pin and the marking entries change with the item. Pure.
QList<PanelMenuEntry> entries(const ClipItem& item);

} // namespace PanelMenu
} // namespace vimo
