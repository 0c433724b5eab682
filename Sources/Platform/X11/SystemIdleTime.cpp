#include "Platform/X11/SystemIdleTime.h"

#include <cstdlib>
#include <mutex>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

namespace vimo {

struct SystemIdleTime::Impl {
    std::mutex mutex;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;

    ~Impl() {
        if (c)
            xcb_disconnect(c);
    }

    bool ensureConnected() {
        if (c && !xcb_connection_has_error(c))
            return true;
        if (c)
            xcb_disconnect(c);
        int screen = 0;
        c = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen && it.rem; ++i)
            xcb_screen_next(&it);
        root = it.rem ? it.data->root : 0;
        return root != 0;
    }
};

SystemIdleTime::SystemIdleTime() : d_(std::make_unique<Impl>()) {}
SystemIdleTime::~SystemIdleTime() = default;

double SystemIdleTime::secondsSinceLastInput() const {
    std::lock_guard lock(d_->mutex);
    if (!d_->ensureConnected())
        return 0;
    xcb_screensaver_query_info_reply_t* reply =
        xcb_screensaver_query_info_reply(d_->c, xcb_screensaver_query_info(d_->c, d_->root), nullptr);
    if (!reply)
        return 0;
    const double seconds = double(reply->ms_since_user_input) / 1000.0;
    std::free(reply);
    return seconds;
}

} // namespace vimo
