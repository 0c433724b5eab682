#pragma once

#include <QColor>

class QObject;

namespace vimo {

// The "legible contrast" switch: set on a window root, it asks every library view below it to draw secondary text
// in a colour of assured contrast. It is inherited along the object tree; the nearest object that sets it decides.
void setBelorLegibleContrast(QObject* root, bool enabled);
// Whether the switch is on for `object` (false unless an ancestor, or the object itself, turned it on).
bool belorLegibleContrast(const QObject* object);
// The colour of secondary text at `object`: textSubdued when the switch is on, else the hierarchical secondary style.
QColor belorSecondaryForeground(const QObject* object);

} // namespace vimo
