#pragma once

namespace vimo {

// How a multi-selection is pasted: in the default multi-paste mode, in the other of merge and bundle, or as a
// paste stack.
enum class PanelMultiChoice { defaultMode, alternateMode, stack };

} // namespace vimo
