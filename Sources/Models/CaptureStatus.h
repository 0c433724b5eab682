#pragma once

namespace vimo {

// The capture state the menu bar and the panel show. Derived, never stored: the user's pause wins over a failed
// store, which wins over running.
enum class CaptureStatus { running, pausedStoreError, pausedUser };

} // namespace vimo
