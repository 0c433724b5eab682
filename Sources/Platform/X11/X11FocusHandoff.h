#pragma once

#include "Platform/FocusHandoff.h"

#include <QAbstractNativeEventFilter>
#include <xcb/xcb.h>

namespace vimo {

// The focus hand-over on Qt's own X connection. With a window manager (one that answers _NET_SUPPORTING_WM_CHECK)
// the focus moves by a _NET_ACTIVE_WINDOW request with source 2, the way a pager asks on the user's behalf, which
// window managers honour without their focus-stealing rules; without one, by setting the input focus directly.
// The focus events of the window it last gave the focus to are followed as the server sends them, ahead of Qt's
// own delayed account of a focus loss. Without an X11 connection (another Qt platform) nothing is remembered and
// nothing is asked. GUI thread only.
class X11FocusHandoff final : public FocusHandoff, public QAbstractNativeEventFilter {
public:
    X11FocusHandoff();
    ~X11FocusHandoff() override;

    void rememberReturnTarget() override;
    std::optional<quintptr> returnTarget() const override { return target_; }
    void takeFocus(quintptr window, quint32 eventTime) override;
    std::optional<quintptr> handBack() override;
    bool hasLostFocus(quintptr window) const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Whether a window manager runs on the display: its check window names itself.
    bool hasWindowManager() const;

private:
    xcb_window_t activeWindow() const;
    bool isOwn(xcb_window_t window) const;
    bool exists(xcb_window_t window) const;
    void activate(xcb_window_t window, quint32 time) const;

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    std::optional<quintptr> target_;
    // The window of the last takeFocus(), and where its focus stands since then.
    enum class Focus { asked, inside, left };
    xcb_window_t focused_ = XCB_WINDOW_NONE;
    Focus focus_ = Focus::asked;
    uint32_t since_ = 0; // the sequence number of the request that read the focus then
};

} // namespace vimo
