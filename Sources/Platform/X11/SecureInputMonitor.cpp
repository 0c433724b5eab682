#include "Platform/X11/SecureInputMonitor.h"

#include "Platform/X11/XConnection.h"
#include "Platform/X11/XInputOwnGrab.h"

#include <QList>
#include <mutex>

namespace vimo {

namespace {
// Ten minutes ahead: far enough to be "later than now" whatever the round trips took, and well inside the half
// month within which the server reads a 32-bit time as the future rather than the past.
constexpr uint32_t kFuture = 10 * 60 * 1000;
} // namespace

struct SecureInputMonitor::Impl {
    std::mutex mutex;
    QByteArray display;
    x11::XConnection c;
    xcb_window_t root = 0;
    xcb_window_t clockWindow = 0;
    xcb_atom_t clientList = 0;

    explicit Impl(QByteArray d) : display(std::move(d)) {}

    bool ensure() {
        if (c.isConnected())
            return true;
        if (!c.connect(display))
            return false;
        if (!c.root()) {
            c.disconnect();
            return false;
        }
        root = c.root();
        clockWindow = xcb_generate_id(c);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, 0, clockWindow, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_EVENT_MASK, &mask);
        clientList = c.atom("_NET_CLIENT_LIST", true);
        return true;
    }

    // The server's current time: the timestamp of a property change on our own window.
    std::optional<xcb_timestamp_t> serverTime() {
        xcb_change_property(c, XCB_PROP_MODE_APPEND, clockWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
        xcb_flush(c);
        while (const x11::Reply<xcb_generic_event_t> ev{xcb_wait_for_event(c)}) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(ev.get());
            if ((ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->window == clockWindow)
                return notify->time;
        }
        return std::nullopt;
    }

    // The questions for the windows a prompt could be, asked at once so their answers come in one round trip.
    struct CandidateQuestions {
        std::optional<xcb_get_property_cookie_t> clients;
        xcb_query_tree_cookie_t tree;
    };
    CandidateQuestions askCandidates() {
        CandidateQuestions q;
        if (clientList)
            q.clients = xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 4096);
        q.tree = xcb_query_tree(c, root);
        return q;
    }
    void forget(const CandidateQuestions& q) {
        if (q.clients)
            xcb_discard_reply(c, q.clients->sequence);
        xcb_discard_reply(c, q.tree.sequence);
    }

    QList<xcb_window_t> candidates(const CandidateQuestions& q) {
        QList<xcb_window_t> windows;
        if (q.clients) {
            const x11::Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, *q.clients, nullptr));
            if (r && r->format == 32) {
                const auto* w = static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
                for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i)
                    windows.append(w[i]);
            }
        }
        // Windows the window manager does not list (override-redirect, or no window manager at all).
        if (const x11::Reply<xcb_query_tree_reply_t> t{xcb_query_tree_reply(c, q.tree, nullptr)}) {
            const xcb_window_t* kids = xcb_query_tree_children(t.get());
            for (int i = 0; i < xcb_query_tree_children_length(t.get()); ++i)
                if (!windows.contains(kids[i]))
                    windows.append(kids[i]);
        }
        return windows;
    }

    bool keyboardGrabbed() {
        const std::optional<xcb_timestamp_t> now = serverTime();
        if (!now)
            return false;
        const x11::Reply<xcb_grab_keyboard_reply_t> r(xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, root, *now + kFuture, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
        const uint8_t status = r ? r->status : uint8_t(XCB_GRAB_STATUS_INVALID_TIME);
        if (status == XCB_GRAB_STATUS_SUCCESS) { // a server that ignored the time: give the keyboard straight back
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            xcb_flush(c);
            return false;
        }
        return status == XCB_GRAB_STATUS_ALREADY_GRABBED && x11::ownKeyboardGrabActive().load() == 0;
    }

    bool promptShown(const QList<xcb_window_t>& windows);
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
    std::lock_guard guard(d_->mutex);
    if (!d_->ensure())
        return false;
    // The window questions go out ahead of the server-time one and are answered with it, rather than in round trips
    // of their own after the grab: this check runs every few seconds for as long as the program runs.
    const Impl::CandidateQuestions questions = d_->askCandidates();
    if (d_->keyboardGrabbed()) {
        d_->forget(questions);
        return true;
    }
    return d_->promptShown(d_->candidates(questions));
}

bool SecureInputMonitor::keyboardGrabbedByAnotherClient() const {
    std::lock_guard guard(d_->mutex);
    return d_->ensure() && d_->keyboardGrabbed();
}

bool SecureInputMonitor::promptWindowShown() const {
    std::lock_guard guard(d_->mutex);
    return d_->ensure() && d_->promptShown(d_->candidates(d_->askCandidates()));
}

bool SecureInputMonitor::Impl::promptShown(const QList<xcb_window_t>& windows) {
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
        const x11::Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, attrs[i], nullptr));
        const x11::Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(c, classes[i], nullptr));
        if (!shown && a && a->map_state == XCB_MAP_STATE_VIEWABLE && p && p->format == 8) {
            const QByteArray raw(static_cast<const char*>(xcb_get_property_value(p.get())),
                                 xcb_get_property_value_length(p.get()));
            for (const QByteArray& part : raw.split('\0'))
                if (!part.isEmpty() && matches(QString::fromUtf8(part)))
                    shown = true;
        }
    }
    return shown;
}

} // namespace vimo
