#pragma once

namespace vimo {

// The little the key map needs to know of the panel's state.
struct PanelKeyContext {
    bool queryIsEmpty = true;
    bool cursorInList = false; // the user moved into the list since the search text last changed
    bool hasAppChip = false;

    friend bool operator==(const PanelKeyContext&, const PanelKeyContext&) = default;
};

} // namespace vimo
