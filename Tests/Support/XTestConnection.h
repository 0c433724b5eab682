/*
 * Opens a separate connection to the display named by the environment, asks the server about
 * windows and injects input. A query sends its request, waits for the reply and frees it; a
 * missing reply turns into an empty or none value instead of an error. Injected input ends with
 * sync(), so the server has handled it when the call returns, but the program that receives it may
 * not have.
 */
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace vimo::test {

// A test's own view of the X server, apart from Qt's connection: where windows really are, the tray, and a user's
// clicks and keys through XTest.
struct XTestConnection {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // Read from `c`, so `c` has to be declared first.
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    XTestConnection() = default;
    XTestConnection(const XTestConnection&) = delete;
    XTestConnection& operator=(const XTestConnection&) = delete;
    ~XTestConnection() { xcb_disconnect(c); }

    // A round trip: everything sent before has been handled by the server.
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    // Where the server really has the window, in root coordinates.
    QRect geometry(xcb_window_t w) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        // The position in the geometry reply is relative to the parent, which may be a window
        // manager's frame. Translating the window's own 0,0 to the root gives the true place.
        xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
        QRect r;
        if (g && t)
            r = QRect(t->dst_x, t->dst_y, g->width, g->height);
        std::free(g);
        std::free(t);
        return r;
    }

    xcb_window_t parent(xcb_window_t w) {
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        const xcb_window_t p = t ? t->parent : xcb_window_t(XCB_WINDOW_NONE);
        std::free(t);
        return p;
    }
    bool viewable(xcb_window_t w) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        // Viewable means that the window and all its ancestors are mapped; a mapped child of an
        // unmapped parent is not.
        const bool result = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return result;
    }
    xcb_atom_t atom(const char* name) {
        // The 0 lets the server create the name if it does not exist yet.
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    // The window that owns the screen's system tray selection; none without a tray.
    xcb_window_t trayOwner() {
        xcb_get_selection_owner_reply_t* r =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom("_NET_SYSTEM_TRAY_S0")), nullptr);
        const xcb_window_t owner = r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(r);
        return owner;
    }
    // Every viewable window below `from` whose _NET_WM_PID is `pid`, outermost first.
    QList<xcb_window_t> windowsOf(uint32_t pid, xcb_window_t from = XCB_WINDOW_NONE) {
        if (from == XCB_WINDOW_NONE)
            from = root;
        QList<xcb_window_t> found;
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, from), nullptr);
        // A window can vanish during the walk; its branch is then left out.
        if (!t)
            return found;
        // Points into the reply `t`, which is therefore freed only after the loop.
        const xcb_window_t* kids = xcb_query_tree_children(t);
        const int n = xcb_query_tree_children_length(t);
        const xcb_atom_t pidAtom = atom("_NET_WM_PID");
        for (int i = 0; i < n; ++i) {
            xcb_get_property_reply_t* p =
                xcb_get_property_reply(c, xcb_get_property(c, 0, kids[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            // One 32-bit value is 4 bytes; a window without the property reports length 0 and is
            // never read.
            if (p && xcb_get_property_value_length(p) == 4 &&
                *static_cast<uint32_t*>(xcb_get_property_value(p)) == pid && viewable(kids[i]))
                found.append(kids[i]);
            std::free(p);
            // Children are searched even when the window itself does not match, since a frame
            // around a program's window need not carry its pid.
            found.append(windowsOf(pid, kids[i]));
        }
        std::free(t);
        return found;
    }

    void click(QPoint at, uint8_t button = 1) {
        // Detail 0 makes the motion absolute, so `at` is in root coordinates.
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(at.x()), int16_t(at.y()), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
        sync();
    }
    void key(xcb_keysym_t sym, bool down) {
        xcb_key_symbols_t* syms = xcb_key_symbols_alloc(c);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, sym);
        // The first keycode carrying the symbol is used, without modifiers. For a shifted symbol
        // the caller holds Shift through its own key() calls.
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(syms);
        xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0,
                            0);
        sync();
    }
    void tap(xcb_keysym_t sym) {
        key(sym, true);
        key(sym, false);
    }
};

} // namespace vimo::test
