#pragma once

#include <QtGlobal>
#include <optional>

namespace vimo {

// Moves the keyboard focus between the program's floating panel and the window the user was working in. The panel
// opens over another program's window and takes the focus from it without a click; before a paste keystroke the
// focus goes back, so that the keystroke lands where the user came from. GUI thread only.
class FocusHandoff {
public:
    virtual ~FocusHandoff() = default;

    // Called before the panel is mapped: the window that is active now becomes the one to go back to; none when no
    // window is active or the active one is the program's own.
    virtual void rememberReturnTarget() = 0;
    virtual std::optional<quintptr> returnTarget() const = 0;
    // Gives the focus to `window`, a top-level window of the program, on the user's behalf. `eventTime` is the
    // server time of the input event that asked for it; 0 when there was none.
    virtual void takeFocus(quintptr window, quint32 eventTime) = 0;
    // Whether the focus asked for `window` by the last takeFocus() arrived in it and has gone out of it since, as
    // the window system tells it. The toolkit may report a loss that belongs to an earlier showing of the window
    // (it waits a moment after the focus leaves before it believes it); such a loss comes before the new focus
    // has arrived. Without that knowledge every reported loss counts.
    virtual bool hasLostFocus(quintptr window) const {
        (void)window;
        return true;
    }
    // Asks for the focus back in the return target, which is forgotten then. Returns the window the focus is to
    // arrive in; none when there is no target or it is gone, and then nothing is asked.
    virtual std::optional<quintptr> handBack() = 0;
};

} // namespace vimo
