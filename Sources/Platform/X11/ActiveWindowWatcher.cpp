/*
 * Watches the root window's active-window property and reports the application behind each newly
 * active window to subscribers. The constructor connects and starts a thread that sleeps in poll
 * on the X socket and an eventfd; a property change makes it read the window, find its owner,
 * resolve that and call the handlers. currentOwner queries the same connection from the caller's
 * thread. The resolver runs on the watcher thread and also on the thread of whoever calls
 * currentApplication, so it must cope with both at once.
 */
#include "Platform/X11/ActiveWindowWatcher.h"

#include "Core/Logging.h"
#include "Platform/X11/XConnection.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <xcb/res.h>

namespace vimo {

using x11::Reply;

struct ActiveWindowWatcher::Impl {
    Resolver resolver;
    x11::XConnection c;
    xcb_window_t root = 0;
    xcb_atom_t activeWindow = 0, wmPid = 0;
    bool hasRes = false;
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    std::thread thread;

    std::mutex handlersMutex; // held while handlers run, so unsubscribe waits for a running one
    std::map<int, Handler> handlers;
    int nextToken = 1;
    // The window and owner last reported, used to drop repeats. Only the watcher thread touches
    // them, so they need no lock.
    xcb_window_t lastWindow = 0;
    WindowOwner lastOwner;

    bool connect() {
        if (!c.connect() || !c.root())
            return false;
        root = c.root();
        activeWindow = c.atom("_NET_ACTIVE_WINDOW");
        wmPid = c.atom("_NET_WM_PID");
        if (c.extension(&xcb_res_id)) {
            Reply<xcb_res_query_version_reply_t> v(
                xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
            // Client-id queries need XRes 1.2 or later: 1.1 fails this test, 1.2 and 2.0 pass.
            hasRes = v && (v->server_major > 1 || (v->server_major == 1 && v->server_minor >= 2));
        }
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        // Sends the buffered request now; otherwise the thread could sleep in poll for events the
        // server was never asked to send.
        xcb_flush(c);
        return true;
    }

    xcb_window_t readActiveWindow() {
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, activeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr));
        // A missing property comes back with format 0 and counts as no active window. The length
        // is in bytes, so one 32-bit window id takes 4.
        if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
            return 0;
        xcb_window_t w = 0;
        std::memcpy(&w, xcb_get_property_value(r.get()), 4);
        return w;
    }

    WindowOwner ownerOf(xcb_window_t window) {
        WindowOwner owner;
        if (hasRes) {
            // The server knows the pid of a local client for certain; _NET_WM_PID is only what the client says.
            xcb_res_client_id_spec_t clientId{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            Reply<xcb_res_query_client_ids_reply_t> r(
                xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &clientId), nullptr));
            if (r) {
                for (auto it = xcb_res_query_client_ids_ids_iterator(r.get()); it.rem;
                     xcb_res_client_id_value_next(&it)) {
                    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                        xcb_res_client_id_value_value_length(it.data) >= 1) {
                        owner.pid = qint64(*xcb_res_client_id_value_value(it.data));
                        break;
                    }
                }
            }
        }
        // Reached without XRes 1.2 or when the server named no local pid. If the property is
        // missing too, the pid stays unset.
        if (owner.pid <= 0) {
            Reply<xcb_get_property_reply_t> r(
                xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
            if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4) {
                uint32_t pid = 0;
                std::memcpy(&pid, xcb_get_property_value(r.get()), 4);
                owner.pid = qint64(pid);
            }
        }
        Reply<xcb_get_property_reply_t> cls(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
        if (cls && cls->format == 8) {
            const QByteArray value(static_cast<const char*>(xcb_get_property_value(cls.get())),
                                   xcb_get_property_value_length(cls.get()));
            // WM_CLASS holds the instance and then the class, each ended by a NUL: "term\0Term\0"
            // gives "term" and "Term". value() returns an empty array for a missing part, so a
            // malformed property does no harm here.
            const QList<QByteArray> parts = value.split('\0');
            owner.wmInstance = QString::fromUtf8(parts.value(0));
            owner.wmClass = QString::fromUtf8(parts.value(1));
        }
        return owner;
    }

    void activated(xcb_window_t window) {
        // Window managers clear the property for a moment between two windows; that is no activation.
        if (window == 0)
            return;
        // Window managers also rewrite the same value; a window id reused by a new client is a new window.
        const WindowOwner owner = ownerOf(window);
        if (window == lastWindow && owner == lastOwner)
            return;
        lastWindow = window;
        lastOwner = owner;
        // Resolved before taking the mutex, so a slow lookup does not hold up subscribe or
        // unsubscribe.
        const std::optional<AppRef> app = resolver(owner);
        std::lock_guard lock(handlersMutex);
        // Handlers run on the watcher thread with the mutex held, so a handler must not call
        // subscribe or unsubscribe itself.
        for (auto& [token, handler] : handlers)
            handler(app);
    }

    void run() {
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        while (!stopping.load()) {
            // The queue is emptied before each poll because xcb may already have read events off
            // the socket, and poll would not wake for those.
            while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
                // The top bit only marks events sent by another client, so it is masked off before
                // comparing the type.
                if ((ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                    auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                    if (p->window == root && p->atom == activeWindow)
                        activated(readActiveWindow());
                }
                std::free(ev);
            }
            if (xcb_connection_has_error(c)) {
                qCWarning(lcApp) << "Active-window watcher: the X connection broke";
                return;
            }
            // A failing poll, interrupted by a signal for example, may leave revents untouched;
            // zeroing them keeps an old wake-up from being read as a new one.
            fds[0].revents = fds[1].revents = 0;
            ::poll(fds, 2, -1);
            if (fds[1].revents & POLLIN) {
                uint64_t count;
                // Reading resets the eventfd's counter. Left unread, it would make every later
                // poll return at once. Several writes before this read merge into one wake-up.
                [[maybe_unused]] auto n = ::read(wakeFd, &count, sizeof count);
            }
        }
    }
};

ActiveWindowWatcher::ActiveWindowWatcher(Resolver resolver) : d_(std::make_unique<Impl>()) {
    d_->resolver = std::move(resolver);
    if (!d_->connect()) {
        qCWarning(lcApp) << "Active-window watcher: cannot connect to the X display";
        return;
    }
    d_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The root, the atoms and hasRes are set before the thread starts and only read afterwards, so
    // both threads use them without a lock. The raw pointer stays valid because the destructor
    // joins the thread before Impl goes.
    d_->thread = std::thread([impl = d_.get()] { impl->run(); });
}

ActiveWindowWatcher::~ActiveWindowWatcher() {
    // Set before the wake-up is written, so the woken thread finds it when it tests the loop
    // condition. After a failed connect there is neither a thread nor an eventfd, and the steps
    // below are skipped.
    d_->stopping = true;
    if (d_->wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(d_->wakeFd, &one, sizeof one);
    }
    if (d_->thread.joinable())
        d_->thread.join();
    if (d_->wakeFd >= 0)
        ::close(d_->wakeFd);
}

bool ActiveWindowWatcher::isConnected() const {
    return d_->c.isConnected();
}

std::optional<WindowOwner> ActiveWindowWatcher::currentOwner() {
    if (!isConnected())
        return std::nullopt;
    const xcb_window_t window = d_->readActiveWindow();
    std::optional<WindowOwner> owner;
    // A window id of 0 leaves the owner absent, the same answer as for a lost connection.
    if (window != 0)
        owner = d_->ownerOf(window);
    // Waiting for our replies may have queued events the watcher thread has not seen; let it look.
    if (d_->wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(d_->wakeFd, &one, sizeof one);
    }
    return owner;
}

std::optional<AppRef> ActiveWindowWatcher::currentApplication() {
    std::optional<WindowOwner> owner = currentOwner();
    if (!owner)
        return std::nullopt;
    return d_->resolver(*owner);
}

int ActiveWindowWatcher::subscribe(Handler handler) {
    std::lock_guard lock(d_->handlersMutex);
    // Tokens count up from 1 and are not reused, so an old token cannot remove a later handler.
    // Subscribing does not deliver the present application; currentApplication gives that.
    const int token = d_->nextToken++;
    d_->handlers.emplace(token, std::move(handler));
    return token;
}

void ActiveWindowWatcher::unsubscribe(int token) {
    std::lock_guard lock(d_->handlersMutex);
    // An unknown token, or one already removed, erases nothing.
    d_->handlers.erase(token);
}

} // namespace vimo
