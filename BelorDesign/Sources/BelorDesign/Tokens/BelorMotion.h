#pragma once

#include "BelorDesign/Tokens/BelorMetrics.h"

#include <QVariant>
#include <functional>

class QObject;

namespace vimo {

// Whether the library animates. Off, every animation jumps to its end value at once (tools that render still
// images turn it off); reduce motion also stops the endless drifts of the About header.
namespace BelorMotion {
bool animationsEnabled();
void setAnimationsEnabled(bool enabled);
bool reduceMotion();
void setReduceMotion(bool reduce);

// Animates a value from `from` to `to` with the curve, calling `apply` on every step (and once with `to` when
// animations are off). The animation belongs to `owner` and stops with it. `delayMs` waits first.
void animate(QObject* owner, const QVariant& from, const QVariant& to, const BelorAnimation& curve,
             std::function<void(const QVariant&)> apply, int delayMs = 0);
} // namespace BelorMotion

} // namespace vimo
