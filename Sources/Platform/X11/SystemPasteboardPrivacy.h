#pragma once

#include "Protocols/PasteboardPrivacyChecking.h"

namespace vimo {

// Any X client may read the clipboard; there is no per-program grant to ask for.
class SystemPasteboardPrivacy final : public PasteboardPrivacyChecking {
public:
    PasteboardAccessState access() const override { return PasteboardAccessState::allowed; }
};

} // namespace vimo
