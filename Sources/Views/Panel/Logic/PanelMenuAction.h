#pragma once

namespace vimo {

// The actions of a row's context menu.
enum class PanelMenuAction { paste, pastePlain, copy, togglePin, markSensitive, markNotSecret, quickLook, delete_ };

} // namespace vimo
