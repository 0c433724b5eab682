/*
 * Forwards each reading to the shared SystemClock and keeps no state.
 */
#include "Engine/Cleanup/MonotonicTimeProviding.h"

#include "Core/Clock.h"

namespace vimo {

double SystemMonotonicTime::now() const {
    return SystemClock::shared().now();
}

} // namespace vimo
