#include "Platform/AccessibilityPermission.h"

#include <cstdlib>
#include <mutex>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace vimo {

struct AccessibilityPermission::Impl {
    QByteArray display;
    std::mutex mutex;
    xcb_connection_t* c = nullptr;
    bool trusted = false;

    ~Impl() { disconnect(); }

    void disconnect() {
        if (c)
            xcb_disconnect(c);
        c = nullptr;
    }

    // Reading without waiting is how a closed connection shows: the server's end of the socket is gone.
    bool alive() {
        if (!c)
            return false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            std::free(event);
        return !xcb_connection_has_error(c);
    }

    void connect() {
        disconnect();
        trusted = false;
        c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
        if (xcb_connection_has_error(c)) {
            disconnect();
            return;
        }
        const xcb_query_extension_reply_t* test = xcb_get_extension_data(c, &xcb_test_id);
        const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
        if (test && test->present && xi && xi->present) {
            xcb_input_xi_query_version_reply_t* v =
                xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
            trusted = v && (v->major_version > 2 || (v->major_version == 2 && v->minor_version >= 2));
            std::free(v);
        }
    }
};

AccessibilityPermission::AccessibilityPermission(QByteArray displayName) : d_(std::make_unique<Impl>()) {
    d_->display = std::move(displayName);
}

AccessibilityPermission::~AccessibilityPermission() = default;

bool AccessibilityPermission::isTrusted() const {
    std::lock_guard lock(d_->mutex);
    // The extensions of a server do not change while it runs: only a new connection asks again.
    if (!d_->alive())
        d_->connect();
    return d_->c && d_->trusted;
}

} // namespace vimo
