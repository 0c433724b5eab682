#pragma once

#include "BelorDesign/Components/BelorSettingsSection.h"
#include "Models/SettingsSection.h"

#include <QList>

namespace vimo {

// A section as the settings sidebar shows and searches it: its raw value as id and title, its symbol and keywords.
// The window knows a sidebar id again by settingsSectionFromRawValue.
BelorSettingsSection settingsSidebarSection(SettingsSection section);
// The eight sections in sidebar order.
const QList<BelorSettingsSection>& settingsSidebarSections();

} // namespace vimo
