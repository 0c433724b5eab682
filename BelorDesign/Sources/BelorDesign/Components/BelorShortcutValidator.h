#pragma once

#include "BelorDesign/Components/BelorShortcut.h"
#include "BelorDesign/Components/BelorShortcutProblem.h"

#include <functional>
#include <optional>

namespace vimo {

// Whether a pressed combination may become a global shortcut.
namespace BelorShortcutValidator {
using KeyLabel = std::function<QString(quint16)>;
using UsedBy = std::function<std::optional<QString>(const BelorShortcut&)>;

std::optional<BelorShortcutProblem> problem(const BelorShortcut& shortcut, const KeyLabel& keyLabel,
                                            const UsedBy& usedBy);
} // namespace BelorShortcutValidator

} // namespace vimo
