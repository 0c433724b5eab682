#pragma once

#include "Models/AppRef.h"
#include "Models/VimoSettings.h"

#include <optional>

namespace vimo {

// What paste preparation is given besides the clip.
struct PasteContext {
    std::optional<AppRef> targetApp;
    VimoSettings settings;

    friend bool operator==(const PasteContext&, const PasteContext&) = default;
};

} // namespace vimo
