#pragma once

#include <QByteArray>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace vimo::x11 {

// Owns what xcb hands out in malloc'ed memory: a reply, an event or an error.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The atom named `name` on `c`; XCB_ATOM_NONE without an answer, or with `onlyIfExists` when no client made it yet.
xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name, bool onlyIfExists = false);

// Whether `w` is `ancestor` or lies inside it, its parents followed up to the root.
bool isWithin(xcb_connection_t* c, xcb_window_t w, xcb_window_t ancestor);
// Whether the keyboard focus is in `w` or in a window inside it.
bool focusWithin(xcb_connection_t* c, xcb_window_t w);

// One connection to an X display, with the root window of the screen it names. Each adapter keeps its own, used
// from its own thread. It converts to the xcb handle, so xcb calls take it as they are.
class XConnection final {
public:
    XConnection() = default;
    ~XConnection() { disconnect(); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // Replaces any earlier connection with one to `displayName` (empty: $DISPLAY). False when the display cannot be
    // reached; root() is 0 when it has no screen of the number the name gives.
    bool connect(const QByteArray& displayName = {});
    void disconnect();
    // Open and not broken.
    bool isConnected() const { return c_ && !xcb_connection_has_error(c_); }

    operator xcb_connection_t*() const { return c_; }
    xcb_window_t root() const { return screen_ ? screen_->root : 0; }
    const xcb_screen_t* screen() const { return screen_; }

    xcb_atom_t atom(const QByteArray& name, bool onlyIfExists = false) const {
        return internAtom(c_, name, onlyIfExists);
    }
    // The server's answer for the extension when it has it, else null. xcb asks once per connection.
    const xcb_query_extension_reply_t* extension(xcb_extension_t* id) const;

private:
    xcb_connection_t* c_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
};

} // namespace vimo::x11
