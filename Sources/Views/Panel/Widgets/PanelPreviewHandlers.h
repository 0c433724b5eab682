#pragma once

#include "Views/Panel/Widgets/PanelImageSource.h"

#include <functional>

namespace vimo {

// What the preview column and Quick Look need besides the records they show: the item images, and the few
// things they write back (each may be left empty).
struct PanelPreviewHandlers {
    PanelImageSource images;
    // Reveal (true) or Hide (false) the cursor item's secret; the owner then publishes the rebuilt preview.
    std::function<void(bool revealed)> setRevealed;
    // Whether the cursor item is among the revealed ones. A revealed secret whose plain text cannot be read still
    // shows its masked title, and without this its button would offer "Reveal" again instead of "Hide". Absent:
    // revealed when the preview holds the plain text.
    std::function<bool()> isRevealed;
    // The original/cleaned switch.
    std::function<void(bool showsOriginal)> setCleanedShowsOriginal;
    // Quick Look's close button, backdrop click, Space and Escape.
    std::function<void()> closeQuickLook;
};

} // namespace vimo
