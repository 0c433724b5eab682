#pragma once

namespace vimo {

// Whether the program may post and intercept key events.
class AccessibilityChecking {
public:
    virtual ~AccessibilityChecking() = default;
    virtual bool isTrusted() const = 0;
    virtual void requestAccess() = 0;
};

} // namespace vimo
