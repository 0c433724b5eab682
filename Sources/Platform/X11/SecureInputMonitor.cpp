#include "Platform/X11/SecureInputMonitor.h"

#include "Platform/X11/XInputOwnGrab.h"

#include <QList>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <xcb/xcb.h>

namespace vimo {

namespace {
// Ten minutes ahead: far enough to be "later than now" whatever the round trips took, and well inside the half
// month within which the server reads a 32-bit time as the future rather than the past.
constexpr uint32_t kFuture = 10 * 60 * 1000;
} // namespace

struct SecureInputMonitor::Impl {
    std::mutex mutex;
    QByteArray display;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_window_t clockWindow = 0;
    xcb_atom_t clientList = 0;

    explicit Impl(QByteArray d) : display(std::move(d)) {}
    ~Impl() { disconnect(); }

    void disconnect() {
        if (c)
            xcb_disconnect(c);
        c = nullptr;
    }

    bool ensure() {
        if (c && !xcb_connection_has_error(c))
            return true;
        disconnect();
        int screen = 0;
        c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screen);
        if (xcb_connection_has_error(c)) {
            disconnect();
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            disconnect();
            return false;
        }
        root = it.data->root;
        clockWindow = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, 0, clockWindow, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_CLIENT_LIST";
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        clientList = r ? r->atom : 0;
        std::free(r);
        return true;
    }

    // The server's current time: the timestamp of a property change on our own window.
    std::optional<xcb_timestamp_t> serverTime() {
        xcb_change_property(c, XCB_PROP_MODE_APPEND, clockWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
        xcb_flush(c);
        while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
            const bool mine = (ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                              reinterpret_cast<xcb_property_notify_event_t*>(ev)->window == clockWindow;
            const xcb_timestamp_t t = mine ? reinterpret_cast<xcb_property_notify_event_t*>(ev)->time : 0;
            std::free(ev);
            if (mine)
                return t;
        }
        return std::nullopt;
    }

    QList<xcb_window_t> candidates() {
        QList<xcb_window_t> windows;
        if (clientList) {
            xcb_get_property_reply_t* r =
                xcb_get_property_reply(c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr);
            if (r && r->format == 32) {
                const auto* w = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
                for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
                    windows.append(w[i]);
            }
            std::free(r);
        }
        // Windows the window manager does not list (override-redirect, or no window manager at all).
        if (xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
            const xcb_window_t* kids = xcb_query_tree_children(t);
            for (int i = 0; i < xcb_query_tree_children_length(t); ++i)
                if (!windows.contains(kids[i]))
                    windows.append(kids[i]);
            std::free(t);
        }
        return windows;
    }
};

SecureInputMonitor::SecureInputMonitor(QByteArray displayName) : d_(std::make_unique<Impl>(std::move(displayName))) {}
SecureInputMonitor::~SecureInputMonitor() = default;

QStringList SecureInputMonitor::promptPrograms() {
    return {QStringLiteral("pinentry*"),
            QStringLiteral("gcr-prompter"),
            QStringLiteral("polkit-gnome-authentication-agent-1"),
            QStringLiteral("polkit-kde-authentication-agent-1"),
            QStringLiteral("polkit-mate-authentication-agent-1"),
            QStringLiteral("lxpolkit"),
            QStringLiteral("xfce-polkit"),
            QStringLiteral("ssh-askpass*")};
}

bool SecureInputMonitor::isSecureInputEnabled() const {
    return keyboardGrabbedByAnotherClient() || promptWindowShown();
}

bool SecureInputMonitor::keyboardGrabbedByAnotherClient() const {
    std::lock_guard guard(d_->mutex);
    if (!d_->ensure())
        return false;
    const std::optional<xcb_timestamp_t> now = d_->serverTime();
    if (!now)
        return false;
    xcb_connection_t* c = d_->c;
    xcb_grab_keyboard_reply_t* r = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, d_->root, *now + kFuture, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const uint8_t status = r ? r->status : uint8_t(XCB_GRAB_STATUS_INVALID_TIME);
    std::free(r);
    if (status == XCB_GRAB_STATUS_SUCCESS) { // a server that ignored the time: give the keyboard straight back
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
        return false;
    }
    return status == XCB_GRAB_STATUS_ALREADY_GRABBED && x11::ownKeyboardGrabActive().load() == 0;
}

bool SecureInputMonitor::promptWindowShown() const {
    std::lock_guard guard(d_->mutex);
    if (!d_->ensure())
        return false;
    xcb_connection_t* c = d_->c;
    const QList<xcb_window_t> windows = d_->candidates();
    QList<xcb_get_window_attributes_cookie_t> attrs;
    QList<xcb_get_property_cookie_t> classes;
    for (xcb_window_t w : windows) {
        attrs.append(xcb_get_window_attributes(c, w));
        classes.append(xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64));
    }
    const QStringList programs = promptPrograms();
    auto matches = [&](const QString& name) {
        for (const QString& p : programs) {
            if (p.endsWith(QLatin1Char('*')) ? name.startsWith(p.chopped(1), Qt::CaseInsensitive)
                                             : name.compare(p, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    bool shown = false;
    for (qsizetype i = 0; i < windows.size(); ++i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, attrs[i], nullptr);
        xcb_get_property_reply_t* p = xcb_get_property_reply(c, classes[i], nullptr);
        if (!shown && a && a->map_state == XCB_MAP_STATE_VIEWABLE && p && p->format == 8) {
            const QByteArray raw(static_cast<const char*>(xcb_get_property_value(p)), xcb_get_property_value_length(p));
            for (const QByteArray& part : raw.split('\0'))
                if (!part.isEmpty() && matches(QString::fromUtf8(part)))
                    shown = true;
        }
        std::free(a);
        std::free(p);
    }
    return shown;
}

} // namespace vimo
