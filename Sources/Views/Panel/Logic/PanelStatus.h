#pragma once

#include "Models/CaptureStatus.h"
#include "Models/PasteboardAccessState.h"

#include <QString>
#include <optional>

namespace vimo {

// The permissions and capture state behind the panel's banners, taken by the shell at each opening and not
// updated while the panel stays open. A default value is what the panel uses when the shell cannot be reached:
// everything fine, so that no banner is raised.
struct PanelStatus {
    bool accessibilityTrusted = true;
    PasteboardAccessState pasteboardAccess = PasteboardAccessState::allowed;
    bool secureInputActive = false;
    std::optional<QString> secureInputAppName; // the application most recently frontmost, when known
    CaptureStatus captureStatus = CaptureStatus::running;

    friend bool operator==(const PanelStatus&, const PanelStatus&) = default;
};

} // namespace vimo
