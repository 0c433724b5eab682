#pragma once

#include "BelorDesign/Views/BelorButton.h"
#include "Views/Settings/Logic/SettingsPaneModel.h"

#include <QString>

class QLabel;
class QWidget;

namespace vimo {

class SettingsForm;

// Makes `pane` a settings pane named `objectName` whose whole area is one grouped form; returns the form.
SettingsForm* settingsPaneForm(QWidget* pane, const QString& objectName);

// A window-modal sheet's surface, and its owner's accent, followed through appearance changes: a window does not
// take its parent's palette.
void followSheetPalette(QWidget* sheet, QWidget* owner);

// A switch made showing its value, so that opening the pane animates nothing; its switch is objectName +
// ".switch".
BelorToggle* settingsToggle(const QString& title, bool on, const QString& objectName, QWidget* parent);

// The user's flips of `toggle` write `field` through the pane model's write path.
void writeOnToggle(BelorToggle* toggle, SettingsPaneModel& model, bool VimoSettings::*field);

// Shows a value without telling anyone: the toggle's signal is the user's only.
void showToggleValue(BelorToggle* toggle, bool on);

// A red caption line under a control, hidden until there is something to say.
QLabel* settingsErrorLine(const QString& objectName, QWidget* parent);

// A row's title in the body font and text colour, read as plain text.
QLabel* settingsRowTitle(const QString& text, QWidget* parent);

// A wrapping caption in the subdued caption colour, as plain text.
QLabel* settingsCaption(const QString& text, QWidget* parent);

} // namespace vimo
