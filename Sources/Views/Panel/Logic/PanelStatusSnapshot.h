#pragma once

#include "Models/CaptureStatus.h"
#include "Models/PasteboardAccessState.h"
#include "Views/Panel/Logic/PanelStatus.h"

namespace vimo {

class AccessibilityChecking;
class FrontmostAppProviding;
class SecureInputChecking;

// The panel's status as the probes and the capture loop report it now. The application name is that of the
// application most recently frontmost, whether or not secure input is on; none when it is unknown or unnamed.
PanelStatus panelStatusSnapshot(const AccessibilityChecking& accessibility, const SecureInputChecking& secureInput,
                                const FrontmostAppProviding& frontmost, PasteboardAccessState pasteboardAccess,
                                CaptureStatus captureStatus);

} // namespace vimo
