#pragma once

namespace vimo {

// The clipboard-privacy state. On X11 any client may read the clipboard, so the program always sees `allowed`.
enum class PasteboardAccessState { allowed, ask, denied };

} // namespace vimo
