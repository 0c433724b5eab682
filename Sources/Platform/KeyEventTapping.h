#pragma once

#include "Platform/InterceptedKeyEvent.h"

#include <functional>

namespace vimo {

// The source of the user's key presses and clicks: the X11 Ctrl+V grab in the program, a scripted one in tests.
class KeyEventTapping {
public:
    virtual ~KeyEventTapping() = default;
    // True drops a grabbed Ctrl+V.
    std::function<bool(const InterceptedKeyEvent&)> onKeyDown;
    std::function<void()> onMouseDown;
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // While on, a grabbed Ctrl+V whose answer comes too late is dropped rather than let through. Safe from any
    // thread.
    virtual void setHoldOnTimeout(bool hold) = 0;
};

} // namespace vimo
