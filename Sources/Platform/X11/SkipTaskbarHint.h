#pragma once

#include <QtGlobal>

namespace vimo::x11 {

// Keeps one of the program's own top-level windows out of the taskbar and window switcher, or lets it back in:
// the EWMH skip-taskbar state, set on the toolkit's own X connection. Does nothing outside X11. GUI thread only.
void setSkipTaskbarHint(quintptr window, bool skipTaskbar);

// Makes a top-level window a floating panel: above other windows, on every desktop, out of the taskbar and the
// pager. Window managers drop these states when the window is unmapped, so it is called before every mapping.
void setFloatingPanelHints(quintptr window);

} // namespace vimo::x11
