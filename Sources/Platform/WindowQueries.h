#pragma once

#include <QRect>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace vimo {

// What the views ask the window system about the program's own native windows and the screen. The composition
// root hands in the platform layer's answers; a view handed none behaves as on a display that cannot tell.

// Where the server has one of the program's native windows, in device pixels in root coordinates; none when the
// window is not on screen or there is no server to ask.
using NativeWindowRect = std::function<std::optional<QRect>(quintptr window)>;

// Whether a compositing manager draws translucent windows on the screen.
using CompositingQuery = std::function<bool()>;

} // namespace vimo
