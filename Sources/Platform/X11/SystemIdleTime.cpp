/*
 * Asks the X server for the time since the last input, over a connection of its own that is opened
 * on first use and tried again by later calls if it is down. The mutex makes concurrent calls take
 * turns.
 */
#include "Platform/X11/SystemIdleTime.h"

#include "Platform/X11/XConnection.h"

#include <mutex>
#include <xcb/screensaver.h>

namespace vimo {

struct SystemIdleTime::Impl {
    std::mutex mutex;
    x11::XConnection c;

    bool ensureConnected() { return (c.isConnected() || c.connect()) && c.root() != 0; }
};

SystemIdleTime::SystemIdleTime() : d_(std::make_unique<Impl>()) {}
SystemIdleTime::~SystemIdleTime() = default;

double SystemIdleTime::secondsSinceLastInput() const {
    std::lock_guard lock(d_->mutex);
    if (!d_->ensureConnected())
        return 0;
    const x11::Reply<xcb_screensaver_query_info_reply_t> reply(
        xcb_screensaver_query_info_reply(d_->c, xcb_screensaver_query_info(d_->c, d_->c.root()), nullptr));
    // 2500 ms gives 2.5; a failed query gives 0.
    return reply ? double(reply->ms_since_user_input) / 1000.0 : 0;
}

} // namespace vimo
