#include "Platform/X11/SkipTaskbarHint.h"

#include "Platform/X11/XConnection.h"

#include <QGuiApplication>
#include <QList>
#include <cstring>

namespace vimo::x11 {

void setSkipTaskbarHint(quintptr window, bool skipTaskbar) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window)
        return;
    const xcb_window_t id = xcb_window_t(window);
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t skip = internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE)
        return;

    // Before mapping, the property itself is what the window manager reads (Qt keeps atoms it does not manage when
    // it maps the window).
    QList<xcb_atom_t> atoms;
    if (const Reply<xcb_get_property_reply_t> reply{
            xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr)}) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
                atoms.append(data[i]);
        }
    }
    atoms.removeAll(skip);
    if (skipTaskbar)
        atoms.append(skip);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                        atoms.constData());

    // A mapped window's state belongs to the window manager: ask it (EWMH _NET_WM_STATE client message).
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen) {
        xcb_client_message_event_t message;
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        message.data.data32[0] = skipTaskbar ? 1 : 0; // _NET_WM_STATE_ADD / _NET_WM_STATE_REMOVE
        message.data.data32[1] = skip;
        message.data.data32[2] = 0;
        message.data.data32[3] = 1; // source: a normal application
        xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(c);
}

} // namespace vimo::x11
