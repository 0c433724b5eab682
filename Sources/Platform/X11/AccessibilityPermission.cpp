#include "Platform/X11/AccessibilityPermission.h"

#include "Platform/X11/XConnection.h"

#include <cstdlib>
#include <mutex>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace vimo {

namespace {

QStringList missingOn(const x11::XConnection& c) {
    QStringList missing;
    if (!c.extension(&xcb_test_id))
        missing << QStringLiteral("XTEST");
    bool xi22 = false;
    if (c.extension(&xcb_input_id)) {
        const x11::Reply<xcb_input_xi_query_version_reply_t> v(
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        xi22 = v && (v->major_version > 2 || (v->major_version == 2 && v->minor_version >= 2));
    }
    if (!xi22)
        missing << QStringLiteral("XInput 2.2");
    return missing;
}

} // namespace

struct AccessibilityPermission::Impl {
    QByteArray display;
    std::mutex mutex;
    x11::XConnection c;
    bool trusted = false;

    // Reading without waiting is how a closed connection shows: the server's end of the socket is gone.
    bool alive() {
        if (!c.isConnected())
            return false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            std::free(event);
        return c.isConnected();
    }

    void connect() { trusted = c.connect(display) && missingOn(c).isEmpty(); }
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
    return d_->c.isConnected() && d_->trusted;
}

QStringList AccessibilityPermission::missingRequirements(const QByteArray& displayName) {
    x11::XConnection c;
    if (!c.connect(displayName))
        return {QStringLiteral("X display")};
    return missingOn(c);
}

} // namespace vimo
