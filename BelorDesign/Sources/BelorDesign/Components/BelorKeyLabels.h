#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace vimo {

// Keycap labels of virtual key codes.
namespace BelorKeyLabels {
// What the current keyboard layout types for a key with no modifiers (before any trimming), or nullopt.
using LayoutProvider = std::function<std::optional<QString>(quint16 keyCode)>;

// The label on a keycap: a named key, F1 to F20, the layout's character in upper case, else "Key " and the code.
QString label(quint16 keyCode);
// The layout's character for the key, trimmed of white space; nullopt when it gives nothing or only white space.
std::optional<QString> layoutCharacter(quint16 keyCode);
bool isFunctionKey(quint16 keyCode);
// The spoken name of a named key, else nullopt.
std::optional<QString> spokenName(quint16 keyCode);

// The layout is asked anew on every label, so a layout switch shows at the next call. The default provider reads
// the U.S. characters of KeyCodeTable; the platform layer installs one that follows the current layout.
void setLayoutProvider(LayoutProvider provider);
LayoutProvider defaultLayoutProvider();
} // namespace BelorKeyLabels

} // namespace vimo
