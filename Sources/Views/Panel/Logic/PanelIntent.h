#pragma once

#include "Models/PasteMode.h"

namespace vimo {

// What a key asks the panel to do.
struct PanelIntent {
    enum class Kind {
        paste,      // the cursor item, or the selection when two or more are selected; `mode` says how
        quickPaste, // the row whose shortcut number is `slot`
        moveUp,
        moveDown,
        moveToTop,
        moveToBottom,
        extendUp,
        extendDown,
        toggleSelection,
        pasteStack,
        togglePin,
        delete_, // the selection, or the cursor item
        copy,
        toggleQuickLook,
        openSettings,
        removeChip,
        escape,
    };

    Kind kind = Kind::escape;
    PasteMode mode = PasteMode::standard; // paste only
    int slot = 0;                         // quickPaste only: 1 to 9

    static PanelIntent paste(PasteMode mode) { return {Kind::paste, mode, 0}; }
    static PanelIntent quickPaste(int slot) { return {Kind::quickPaste, PasteMode::standard, slot}; }
    static PanelIntent of(Kind kind) { return {kind, PasteMode::standard, 0}; }

    friend bool operator==(const PanelIntent&, const PanelIntent&) = default;
};

} // namespace vimo
