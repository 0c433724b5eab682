#pragma once

#include "Platform/ActiveApplicationSource.h"

#include <memory>

namespace vimo {

// Follows the root window's _NET_ACTIVE_WINDOW on its own X connection and thread, finds the process behind each
// newly active window (X-Resource client id, else _NET_WM_PID) and its WM_CLASS, and lets `resolver` turn that
// into an application. The transient 0 that window managers set between two windows is ignored.
class ActiveWindowWatcher final : public ActiveApplicationSource {
public:
    using Resolver = std::function<std::optional<AppRef>(const WindowOwner&)>;

    explicit ActiveWindowWatcher(Resolver resolver);
    ~ActiveWindowWatcher() override;

    bool isConnected() const;
    std::optional<AppRef> currentApplication() override;
    int subscribe(Handler handler) override;
    void unsubscribe(int token) override;

    // The owner of the window that is active now, read directly (absent when no window is active).
    std::optional<WindowOwner> currentOwner();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace vimo
