/*
 * Builds the context menu of a row from the clip's pinned and sensitive state, and joins title and
 * shortcut for display.
 */
#include "Views/Panel/Logic/PanelMenu.h"

namespace vimo {

QString PanelMenuEntry::label() const {
    return shortcut.isEmpty() ? title : title + QStringLiteral("  ") + shortcut;
}

namespace PanelMenu {

QList<PanelMenuEntry> entries(const ClipItem& item) {
    using A = PanelMenuAction;
    // Titles double as entry ids, so they must differ within one list. The two marking entries
    // replace each other and never appear together. The dividers set off the pin group and Delete.
    return {
        {A::paste, QStringLiteral("Paste"), QStringLiteral("↩"), false},
        {A::pastePlain, QStringLiteral("Paste as Plain Text"), QStringLiteral("⇧↩"), false},
        {A::copy, QStringLiteral("Copy"), QStringLiteral("⌘C"), false},
        {A::togglePin, item.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"), QStringLiteral("⌘P"), true},
        item.isSensitive ? PanelMenuEntry{A::markNotSecret, QStringLiteral("Not a Secret"), {}, false}
                         : PanelMenuEntry{A::markSensitive, QStringLiteral("Mark as Sensitive"), {}, false},
        {A::quickLook, QStringLiteral("Quick Look"), QStringLiteral("Space"), false},
        {A::delete_, QStringLiteral("Delete"), QStringLiteral("⌘⌫"), true},
    };
}

} // namespace PanelMenu
} // namespace vimo
