#pragma once

#include <QtGlobal>
#include <optional>

namespace vimo {

// The one conversion between the virtual key codes that shortcuts and the panel's key map use (the ANSI-position
// numbering: 8 is C, 49 is the space bar) and X keysyms. The character keys carry the keysyms of the U.S. layout;
// the platform layer turns a keysym into the keycode of the current layout when it grabs a key.
namespace KeyCodeTable {
// The keysym of a virtual key code (unshifted, lower-case letters), or nullopt for a code without a key here.
std::optional<quint32> keysym(quint16 keyCode);
// The virtual key code of a keysym. Upper-case letters and the U.S. layout's shifted symbols ("!" for the 1 key,
// ISO_Left_Tab for Tab) map to their key as well, so a key event's keysym finds its key whatever Shift does.
std::optional<quint16> keyCode(quint32 keysym);
// The keysym of a Qt key (for key events where no native keysym is known, such as offscreen).
std::optional<quint32> keysymFromQtKey(int qtKey);
// The character a Latin-1 keysym stands for, or nullopt for keysyms that are not characters.
std::optional<char16_t> character(quint32 keysym);
} // namespace KeyCodeTable

} // namespace vimo
