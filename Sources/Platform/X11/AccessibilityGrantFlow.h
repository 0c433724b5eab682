#pragma once

#include "Protocols/AccessibilityChecking.h"

#include <functional>

namespace vimo {

// What the grant buttons do: ask the system once per run, and send the user to the settings page after that (or
// at once when already trusted). GUI thread only.
class AccessibilityGrantFlow final {
public:
    AccessibilityGrantFlow(AccessibilityChecking& accessibility, std::function<void()> openSettingsPane)
        : accessibility_(accessibility), openSettingsPane_(std::move(openSettingsPane)) {}

    void grant();
    bool hasShownSystemPrompt() const { return hasShownSystemPrompt_; }

private:
    AccessibilityChecking& accessibility_;
    std::function<void()> openSettingsPane_;
    bool hasShownSystemPrompt_ = false;
};

} // namespace vimo
