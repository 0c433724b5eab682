/*
 * Moves the keyboard focus to a window and later back to the one that had it.
 * rememberReturnTarget() has to run before takeFocus(): once one of our windows is active, isOwn()
 * rejects it and no target is stored. takeFocus() notes the window, where the focus stands and a
 * request's sequence number, then asks for activation. From there nativeEventFilter() keeps the
 * focus state current and hasLostFocus() only reads it. handBack() uses up the stored target,
 * through the same activate() as takeFocus().
 */
#include "Platform/X11/X11FocusHandoff.h"

#include "Core/Logging.h"
#include "Platform/X11/XConnection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace vimo {

namespace {

constexpr uint32_t kSourcePager = 2; // EWMH: a request made on the user's behalf

// Reads a single 32-bit item. A failed request, a missing property or one of another format or
// type all come back as XCB_WINDOW_NONE, so callers need no error path. The value length is
// counted in bytes, hence the 4.
xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    const x11::Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4)
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
    return XCB_WINDOW_NONE;
}

} // namespace

X11FocusHandoff::X11FocusHandoff() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    c_ = x11 ? x11->connection() : nullptr;
    if (c_) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen ? screen->root : 0;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

// Removal mirrors the constructor, which installs the filter only with a connection. The
// application object may already be gone by now.
X11FocusHandoff::~X11FocusHandoff() {
    if (c_)
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
}

// Two reads are needed because the root's property can outlive the window manager that set it: the
// window it names is then gone, the second read yields XCB_WINDOW_NONE, and the comparison fails.
bool X11FocusHandoff::hasWindowManager() const {
    if (!c_ || !root_)
        return false;
    const xcb_atom_t check = x11::internAtom(c_, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t wm = windowProperty(c_, root_, check);
    return wm != XCB_WINDOW_NONE && windowProperty(c_, wm, check) == wm;
}

// Callers check the connection first: without one, hasWindowManager() returns false and the
// fallback below would still use it.
xcb_window_t X11FocusHandoff::activeWindow() const {
    if (hasWindowManager())
        return windowProperty(c_, root_, x11::internAtom(c_, "_NET_ACTIVE_WINDOW"));
    // No focus, pointer-root focus and focus on the root itself name no window that could be given
    // the focus back later.
    const x11::Reply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    if (!f || f->focus == XCB_NONE || f->focus == XCB_INPUT_FOCUS_POINTER_ROOT || f->focus == root_)
        return XCB_WINDOW_NONE;
    return f->focus;
}

bool X11FocusHandoff::isOwn(xcb_window_t window) const {
    // The handle() test comes first because winId() would create a native window for a QWindow
    // that has none yet.
    for (const QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && xcb_window_t(w->winId()) == window)
            return true;
    // Windows of this process that Qt does not list are recognised by their process id instead.
    const xcb_atom_t pid = x11::internAtom(c_, "_NET_WM_PID");
    const x11::Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, pid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    return r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4 &&
           *static_cast<const uint32_t*>(xcb_get_property_value(r.get())) == uint32_t(::getpid());
}

bool X11FocusHandoff::exists(xcb_window_t window) const {
    const x11::Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    return r != nullptr;
}

// The old target is dropped before anything can fail, so a later handBack() cannot return to a
// window from an earlier round.
void X11FocusHandoff::rememberReturnTarget() {
    target_.reset();
    if (!c_ || !root_)
        return;
    const xcb_window_t active = activeWindow();
    if (active != XCB_WINDOW_NONE && !isOwn(active))
        target_ = quintptr(active);
}

void X11FocusHandoff::activate(xcb_window_t window, quint32 time) const {
    if (hasWindowManager()) {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = x11::internAtom(c_, "_NET_ACTIVE_WINDOW");
        message.data.data32[0] = kSourcePager;
        message.data.data32[1] = time;
        message.data.data32[2] = XCB_WINDOW_NONE;
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        // Checked, so that a window that is not viewable yet costs a log line instead of an error in Qt's queue.
        const x11::Reply<xcb_generic_error_t> error(xcb_request_check(
            c_, xcb_set_input_focus_checked(c_, XCB_INPUT_FOCUS_PARENT, window, time ? time : XCB_CURRENT_TIME)));
        if (error)
            qCWarning(lcApp, "The X server did not move the focus (error %d)", int(error->error_code));
    }
    xcb_flush(c_);
}

void X11FocusHandoff::takeFocus(quintptr window, quint32 eventTime) {
    if (!c_ || !root_ || !window)
        return;
    // A window that holds the focus already gets no FocusIn for it. Focus events the server sent before it
    // answered are in that answer already.
    focused_ = xcb_window_t(window);
    const xcb_get_input_focus_cookie_t asked = xcb_get_input_focus(c_);
    // Marks the point in the server's event stream from which focus events count. Anything earlier
    // is already reflected in the reply read next.
    since_ = uint32_t(asked.sequence);
    const x11::Reply<xcb_get_input_focus_reply_t> now(xcb_get_input_focus_reply(c_, asked, nullptr));
    const bool inside = now && now->focus != XCB_NONE && now->focus != XCB_INPUT_FOCUS_POINTER_ROOT &&
                        x11::isWithin(c_, now->focus, focused_);
    // With asked, the focus has not arrived yet, so a FocusOut is not taken for a loss until a
    // FocusIn has been seen.
    focus_ = inside ? Focus::inside : Focus::asked;
    activate(focused_, eventTime);
}

// Only the window of the last takeFocus() can still have the focus here; another one counts as
// having lost it. A request still pending does not count as a loss.
bool X11FocusHandoff::hasLostFocus(quintptr window) const {
    if (!c_ || xcb_window_t(window) != focused_)
        return true;
    return focus_ == Focus::left;
}

bool X11FocusHandoff::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (focused_ == XCB_WINDOW_NONE || eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    // Masks off the top bit, which marks events sent by another client through SendEvent.
    const uint8_t type = ev->response_type & 0x7f;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT)
        return false;
    // FocusIn and FocusOut share one layout. A keyboard grab beginning or ending (the hotkey's own, a menu's)
    // leaves the focus where it is; so does a move between the window and a window inside it.
    const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(ev);
    // The signed difference keeps the order right when the counter wraps: with since_ at
    // 0xFFFFFFFE, an event numbered 1 gives 3 and passes, while with since_ at 100, event 99 gives
    // -1 and is skipped.
    if (focus->event != focused_ || int32_t(ev->full_sequence - since_) < 0 || focus->mode == XCB_NOTIFY_MODE_GRAB ||
        focus->detail == XCB_NOTIFY_DETAIL_POINTER)
        return false;
    // A FocusIn restores inside even after a loss, so left is not final.
    if (type == XCB_FOCUS_IN)
        focus_ = Focus::inside;
    else if (focus->mode != XCB_NOTIFY_MODE_UNGRAB && focus->detail != XCB_NOTIFY_DETAIL_INFERIOR &&
             focus_ == Focus::inside)
        focus_ = Focus::left;
    return false; // Qt reads them too
}

// The target is taken out first, so a second call returns nothing. A returned window means the
// request was made, not that the focus has moved.
std::optional<quintptr> X11FocusHandoff::handBack() {
    const std::optional<quintptr> target = std::exchange(target_, std::nullopt);
    if (!target || !c_ || !root_)
        return std::nullopt;
    if (!exists(xcb_window_t(*target))) {
        qCInfo(lcPaste, "The window to paste into has gone");
        return std::nullopt;
    }
    activate(xcb_window_t(*target), XCB_CURRENT_TIME);
    return target;
}

} // namespace vimo
