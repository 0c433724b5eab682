#pragma once

#include "BelorDesign/Tokens/BelorColor.h"

#include <QColor>

class QObject;

namespace vimo {

// The tint of a window: set on its root, the library's accent-coloured parts below it (prominent buttons, step
// dots, feature symbols, the shortcut recorder's accents) take it in place of the desktop's accent, and text drawn
// on a tinted fill takes `onTint`. Inherited along the object tree; the nearest object that sets it decides. Parts
// read it when they are built and when the appearance changes, so set it before building what lies below.
void setBelorTint(QObject* root, const BelorColor& tint, const BelorColor& onTint);
// The tint at `object` in the current appearance; the desktop's accent when nothing above sets one.
QColor belorTint(const QObject* object);
// The colour of text on a tinted fill at `object`; white when nothing above sets a tint.
QColor belorOnTint(const QObject* object);

} // namespace vimo
