#pragma once

#include "Models/AppRef.h"

#include <QString>
#include <functional>
#include <optional>

namespace vimo {

// What the X server says about the window that just became active: the process behind it and its class hints.
struct WindowOwner {
    qint64 pid = 0; // 0 when unknown
    QString wmInstance;
    QString wmClass;

    friend bool operator==(const WindowOwner&, const WindowOwner&) = default;
};

// Activation notifications of applications, the desktop's stand-in for the workspace's did-activate notification.
// Handlers run on the source's own thread; an absent application is an activation of something without a
// desktop entry.
class ActiveApplicationSource {
public:
    using Handler = std::function<void(const std::optional<AppRef>&)>;

    virtual ~ActiveApplicationSource() = default;
    // The application in front right now (absent when none or unknown).
    virtual std::optional<AppRef> currentApplication() = 0;
    virtual int subscribe(Handler handler) = 0;
    // After it returns the handler is not running and never runs again.
    virtual void unsubscribe(int token) = 0;
};

} // namespace vimo
