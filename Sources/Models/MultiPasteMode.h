#pragma once


namespace vimo {

// How several selected clips are pasted (never stored).
enum class MultiPasteMode { merge, bundle, stack };

} // namespace vimo
