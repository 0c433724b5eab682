#pragma once


namespace vimo {

// How one clip is pasted (never stored).
enum class PasteMode { standard, alternateFormat, original };

} // namespace vimo
