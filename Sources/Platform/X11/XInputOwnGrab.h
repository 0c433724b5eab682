#pragma once

#include <atomic>

namespace vimo::x11 {

// Counts our own keyboard grabs that are active now: the event tap's Ctrl+V grab (from the press until its replay
// or the key's release), a global shortcut's grab while its key is down, and an open status menu. The secure-input
// probe would otherwise take them for a password prompt holding the keyboard; while one of them is active no other
// client can hold an active keyboard grab anyway.
inline std::atomic<int>& ownKeyboardGrabActive() {
    static std::atomic<int> active{0};
    return active;
}

} // namespace vimo::x11
