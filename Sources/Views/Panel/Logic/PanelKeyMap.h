#pragma once

#include "Views/Panel/Logic/PanelIntent.h"
#include "Views/Panel/Logic/PanelKeyContext.h"
#include "Views/Panel/Logic/PanelKeyEvent.h"

#include <optional>

namespace vimo {

// Which keys are the panel's, and what each asks for. A key without an intent goes on to the search field.
namespace PanelKeyMap {

enum KeyCode : quint16 {
    returnKey = 36,
    tab = 48,
    space = 49,
    deleteKey = 51,
    escapeKey = 53,
    keypadEnter = 76,
    downArrow = 125,
    upArrow = 126,
};

std::optional<PanelIntent> intent(const PanelKeyEvent& event, const PanelKeyContext& context);

} // namespace PanelKeyMap
} // namespace vimo
