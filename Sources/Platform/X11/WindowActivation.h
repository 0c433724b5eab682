#pragma once

#include <QtGlobal>

class QWindow;

namespace vimo::x11 {

// Asks the window manager, over Qt's own connection, to activate one of our top-level windows the way a pager
// asks (_NET_ACTIVE_WINDOW, source 2), which focus-stealing prevention lets through. `time` is the X server time
// of the user action that asked for the window, 0 when there is none. Does nothing without an X11 connection.
void requestActivation(QWindow* window, quint32 time = 0);

} // namespace vimo::x11
