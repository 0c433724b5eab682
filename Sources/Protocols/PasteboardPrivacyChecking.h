/*
 * Interface for asking the current state of access to the pasteboard.
 */
#pragma once

#include "Models/PasteboardAccessState.h"

namespace vimo {

class PasteboardPrivacyChecking {
public:
    virtual ~PasteboardPrivacyChecking() = default;
    virtual PasteboardAccessState access() const = 0;
};

} // namespace vimo
