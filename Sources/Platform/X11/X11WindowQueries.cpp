/*
 * Answers questions about the screen by asking the X server afresh on each call, over Qt's
 * connection, with nothing cached. A missing connection or a failed reply gives the negative
 * answer: no rectangle, or no compositor.
 */
#include "Platform/X11/X11WindowQueries.h"

#include "Platform/X11/XConnection.h"

#include <QGuiApplication>

namespace vimo::x11 {

namespace {

xcb_connection_t* toolkitConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

std::optional<QRect> viewableWindowRect(quintptr id) {
    xcb_connection_t* c = toolkitConnection();
    if (!c)
        return std::nullopt;
    const auto window = xcb_window_t(id);
    // Both requests go out before either reply is read, which costs one round trip instead of two.
    const auto attributes = xcb_get_window_attributes(c, window);
    const auto geometry = xcb_get_geometry(c, window);
    const Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, attributes, nullptr));
    const Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometry, nullptr));
    if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    // Geometry positions are relative to the parent, often a window manager's frame. A window at
    // (5, 30) in a borderless frame at (100, 200) translates to (105, 230) on the root.
    const Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, g->root, 0, 0), nullptr));
    if (!t)
        return std::nullopt;
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

bool isCompositingManagerRunning() {
    xcb_connection_t* c = toolkitConnection();
    if (!c)
        return false;
    // Stays 0 if the display name cannot be parsed. A DISPLAY of ":0.1" gives 1, and so the
    // selection _NET_WM_CM_S1.
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen))
        std::free(host);
    const xcb_atom_t selection = internAtom(c, "_NET_WM_CM_S" + QByteArray::number(screen), true);
    if (selection == XCB_ATOM_NONE)
        return false;
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace vimo::x11
