/*
 * Builds a client message naming the window and sends it to the root window, where a window
 * manager selecting substructure redirection receives it; no answer is awaited, so the caller
 * cannot tell whether the window was activated.
 */
#include "Platform/X11/WindowActivation.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <xcb/xcb.h>

namespace vimo::x11 {

void requestActivation(QWindow* window, quint32 time) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window || xcb_connection_has_error(c))
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    // 18 is the length of the name. The 0 before it lets the server create the atom if needed, at
    // the cost of one round trip.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr);
    if (!atom)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atom->atom;
    message.data.data32[0] = 2; // source: a pager, which the user drives
    message.data.data32[1] = time;
    message.data.data32[2] = 0;
    std::free(atom);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // xcb only queues requests; without the flush this one could wait in the buffer.
    xcb_flush(c);
}

} // namespace vimo::x11
