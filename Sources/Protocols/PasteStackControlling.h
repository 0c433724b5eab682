#pragma once

namespace vimo {

// What capture needs of the paste stack: a new copy ends an armed stack and leaves the clipboard to that copy.
// GUI thread only.
class PasteStackControlling {
public:
    virtual ~PasteStackControlling() = default;
    virtual bool isStackArmed() const = 0;
    virtual void endStackWithoutRestoring() = 0;
};

} // namespace vimo
