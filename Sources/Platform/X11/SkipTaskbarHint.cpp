/*
 * Sets EWMH hints on the program's own windows over the X connection Qt already uses. Both public
 * functions return early without that connection or with a zero window, then hand their state
 * names to changeStates(). That helper rewrites the window's property and also messages the root
 * window, because which of the two takes effect depends on whether the window is mapped. A closing
 * flush sends out whatever is still buffered.
 */
#include "Platform/X11/SkipTaskbarHint.h"

#include "Platform/X11/XConnection.h"

#include <QGuiApplication>
#include <QList>
#include <cstring>

namespace vimo::x11 {

namespace {

xcb_connection_t* toolkitConnection() {
    // nativeInterface() gives null when Qt runs on another platform plugin, such as Wayland.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, std::initializer_list<uint32_t> data) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return;
    xcb_client_message_event_t message;
    // Callers pass fewer than the five words data32 holds; the rest must go out as zero.
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    int i = 0;
    for (const uint32_t value : data)
        message.data.data32[i++] = value;
    // With these masks the event reaches the client that holds substructure redirection on the
    // root: the window manager.
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

// Adds the states to the window's _NET_WM_STATE, or takes them out.
void changeStates(xcb_connection_t* c, xcb_window_t id, const QList<QByteArray>& names, bool add) {
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    QList<xcb_atom_t> changed;
    for (const QByteArray& name : names)
        if (const xcb_atom_t a = internAtom(c, name); a != XCB_ATOM_NONE)
            changed.append(a);
    if (state == XCB_ATOM_NONE || changed.isEmpty())
        return;

    // Before mapping, the property itself is what the window manager reads (Qt keeps atoms it does not manage when
    // it maps the window).
    QList<xcb_atom_t> atoms;
    // The length counts 32-bit units, so up to 1024 atoms are read. A missing property has format
    // 0 and leaves the list empty.
    if (const Reply<xcb_get_property_reply_t> reply{
            xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr)}) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            // The value length is in bytes, four to an atom.
            for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
                atoms.append(data[i]);
        }
    }
    for (const xcb_atom_t a : changed) {
        // Removing first serves both cases: it is the whole removal, and it keeps an added atom
        // from being listed twice.
        atoms.removeAll(a);
        if (add)
            atoms.append(a);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.constData());

    // A mapped window's state belongs to the window manager: ask it (EWMH _NET_WM_STATE client message, two states
    // a message, source: a normal application).
    for (qsizetype i = 0; i < changed.size(); i += 2)
        sendToRoot(c, id, state,
                   {add ? 1u : 0u, changed[i], i + 1 < changed.size() ? changed[i + 1] : xcb_atom_t(XCB_ATOM_NONE), 1});
}

} // namespace

void setSkipTaskbarHint(quintptr window, bool skipTaskbar) {
    xcb_connection_t* c = toolkitConnection();
    if (!c || !window)
        return;
    changeStates(c, xcb_window_t(window), {"_NET_WM_STATE_SKIP_TASKBAR"}, skipTaskbar);
    xcb_flush(c);
}

void setFloatingPanelHints(quintptr window) {
    xcb_connection_t* c = toolkitConnection();
    if (!c || !window)
        return;
    const xcb_window_t id = xcb_window_t(window);
    // With all three atoms known, two messages go out: the first carries two states, the second
    // one state and XCB_ATOM_NONE.
    changeStates(c, id, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"}, true);
    constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
    if (const xcb_atom_t desktop = internAtom(c, "_NET_WM_DESKTOP"); desktop != XCB_ATOM_NONE) {
        // Property and message again: the first for an unmapped window, the second for a mapped
        // one.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
        sendToRoot(c, id, desktop, {kAllDesktops, 1});
    }
    xcb_flush(c);
}

} // namespace vimo::x11
