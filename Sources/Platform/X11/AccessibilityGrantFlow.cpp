/*
 * Chooses between requesting access and opening the settings pane, with at most one request per
 * object.
 */
#include "Platform/X11/AccessibilityGrantFlow.h"

namespace vimo {

void AccessibilityGrantFlow::grant() {
    if (!hasShownSystemPrompt_ && !accessibility_.isTrusted()) {
        hasShownSystemPrompt_ = true;
        accessibility_.requestAccess();
        return;
    }
    if (openSettingsPane_)
        openSettingsPane_();
}

} // namespace vimo
