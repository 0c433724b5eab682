#pragma once

#include "BelorDesign/Tokens/BelorColor.h"

#include <QColor>
#include <QPalette>

namespace vimo {

// The product's accent palette, apart from the design library's neutral tokens. Each token is built once and the
// same object is returned on every read.
namespace VimoColors {
const BelorColor& accent();       // deep in light appearance, bright in dark
const BelorColor& accentBright(); // fixed
const BelorColor& accentDeep();   // fixed
const BelorColor& accentTint();   // a faint wash of the accent, for fills behind selected content
const BelorColor& onAccent();     // text and symbols drawn on an accent fill

// The token's value in the appearance of the surface it is drawn on: a view whose palette is light stays light
// inside a dark desktop, and the other way round.
QColor resolve(const BelorColor& token, const QPalette& surface);
} // namespace VimoColors

} // namespace vimo
