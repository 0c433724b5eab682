/*
 * Wraps blocking xcb requests: opening a display, looking up atoms, and following window parents
 * to tell where the focus is. Each answer is waited for on the spot and held in a Reply that frees
 * it. A query that gets no answer reads as no atom, false or null.
 */
#include "Platform/X11/XConnection.h"

namespace vimo::x11 {

xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name, bool onlyIfExists) {
    if (!c)
        return XCB_ATOM_NONE;
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool isWithin(xcb_connection_t* c, xcb_window_t w, xcb_window_t ancestor) {
    // The root's parent is 0, which ends the walk; the cap bounds it to 64 round trips.
    for (int depth = 0; c && w && depth < 64; ++depth) {
        if (w == ancestor)
            return true;
        const Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!r)
            return false;
        w = r->parent; // none above the root
    }
    return false;
}

bool focusWithin(xcb_connection_t* c, xcb_window_t w) {
    if (!c)
        return false;
    const Reply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // None and PointerRoot are not windows, so they have no parents to follow.
    return f && f->focus != XCB_NONE && f->focus != XCB_INPUT_FOCUS_POINTER_ROOT && isWithin(c, f->focus, w);
}

bool XConnection::connect(const QByteArray& displayName) {
    disconnect();
    int screenNumber = 0;
    c_ = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    if (!isConnected()) {
        disconnect();
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    // Screens can only be stepped through: number 1 takes one step.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    screen_ = it.rem ? it.data : nullptr;
    return true;
}

void XConnection::disconnect() {
    // xcb_connect hands out a connection object even when it fails; it is freed the same way.
    if (c_)
        xcb_disconnect(c_);
    // The screen lies in memory the connection owned, so both pointers go together.
    c_ = nullptr;
    screen_ = nullptr;
}

// The reply belongs to xcb's cache; callers must not free it.
const xcb_query_extension_reply_t* XConnection::extension(xcb_extension_t* id) const {
    const xcb_query_extension_reply_t* reply = c_ ? xcb_get_extension_data(c_, id) : nullptr;
    return reply && reply->present ? reply : nullptr;
}

} // namespace vimo::x11
