#pragma once

#include "BelorDesign/Components/BelorShortcut.h"

#include <QString>
#include <optional>

namespace vimo {

// The seam between the panel hotkey's model and the global shortcut registry, for the name "togglePanel".
class HotkeyStoring {
public:
    virtual ~HotkeyStoring() = default;

    // The combination stored for "togglePanel"; none when it is cleared.
    virtual std::optional<BelorShortcut> shortcut() const = 0;
    // Stores a combination for "togglePanel"; none clears it.
    virtual void setShortcut(std::optional<BelorShortcut> shortcut) = 0;
    // True pauses the "togglePanel" hotkey, false makes it work again.
    virtual void setPaused(bool paused) = 0;
    // The shortcut recorders' used-by lookup: the owner of a combination that is not ours to take, if any.
    virtual std::optional<QString> usedBy(const BelorShortcut&) const { return std::nullopt; }
    // False after a combination that could not be written: it works, but only until the program quits.
    virtual bool isSaved() const { return true; }
};

} // namespace vimo
