#pragma once

#include "Models/PasteStackProgress.h"
#include "Views/Panel/Logic/PanelBanner.h"
#include "Views/Panel/Logic/PanelStatus.h"

#include <optional>

namespace vimo {

// Which one status banner the panel shows, if any: the first condition that holds, in priority order (a running
// stack, Accessibility, clipboard access, secure input, the history). Pure.
namespace PanelBannerResolver {

// `storeFailed`: the panel's own last fetch from the history failed.
std::optional<PanelBanner> banner(const PanelStatus& status, const std::optional<PasteStackProgress>& stack,
                                  bool storeFailed);

} // namespace PanelBannerResolver
} // namespace vimo
