/*
 * Gathers the answers of the three probes and the two states passed in into one plain value, which
 * does not change afterwards.
 */
#include "Views/Panel/Logic/PanelStatusSnapshot.h"

#include "Protocols/AccessibilityChecking.h"
#include "Protocols/FrontmostAppProviding.h"
#include "Protocols/SecureInputChecking.h"

namespace vimo {

PanelStatus panelStatusSnapshot(const AccessibilityChecking& accessibility, const SecureInputChecking& secureInput,
                                const FrontmostAppProviding& frontmost, PasteboardAccessState pasteboardAccess,
                                CaptureStatus captureStatus) {
    PanelStatus status;
    status.accessibilityTrusted = accessibility.isTrusted();
    status.pasteboardAccess = pasteboardAccess;
    status.secureInputActive = secureInput.isSecureInputEnabled();
    // An empty name is treated like no application, so a reader that finds a value here has a name
    // to show.
    if (const std::optional<AppRef> app = frontmost.frontmostApp(); app && !app->name.isEmpty())
        status.secureInputAppName = app->name;
    status.captureStatus = captureStatus;
    return status;
}

} // namespace vimo
