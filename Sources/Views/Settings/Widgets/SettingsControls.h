#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace vimo {

class BelorToggle;

// A row's title in the body font and text colour, read as plain text.
QLabel* settingsRowTitle(const QString& text, QWidget* parent);

// A red caption line under a control, hidden until there is something to say.
QLabel* settingsErrorLine(const QString& objectName, QWidget* parent);

// A titled switch made showing its value, so that opening a pane animates nothing; the switch itself is named
// objectName + ".switch".
BelorToggle* settingsToggle(const QString& title, bool on, const QString& objectName, QWidget* parent);

// Shows a value without telling anyone: the toggle's signal is the user's only.
void showToggleValue(BelorToggle* toggle, bool on);

} // namespace vimo
