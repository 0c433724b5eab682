#pragma once

#include <atomic>

namespace vimo::x11 {

// Set while the event tap's own Ctrl+V grab is active (from the press until its replay or the key's release).
// The secure-input probe would otherwise take our own grab for a password prompt holding the keyboard; while our
// passive grab is active no other client can hold an active keyboard grab anyway.
inline std::atomic<int>& ownKeyboardGrabActive() {
    static std::atomic<int> active{0};
    return active;
}

} // namespace vimo::x11
