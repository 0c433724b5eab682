#pragma once

#include <atomic>

namespace vimo::x11 {

// Set while a keyboard grab of our own is active: the event tap's Ctrl+V grab (from the press until its replay or
// the key's release), an open status menu. The secure-input probe would otherwise take our own grab for a password
// prompt holding the keyboard; while ours is active no other client can hold an active keyboard grab anyway.
inline std::atomic<int>& ownKeyboardGrabActive() {
    static std::atomic<int> active{0};
    return active;
}

} // namespace vimo::x11
