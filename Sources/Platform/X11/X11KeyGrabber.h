#pragma once

#include "Platform/GlobalKeyGrabbing.h"

#include <QAbstractNativeEventFilter>
#include <memory>

namespace vimo {

// Global key grabs on the root windows over Qt's own xcb connection: a passive grab of every keycode that types
// the keysym, in each of the four Lock/NumLock states, and a native event filter that takes their presses before
// Qt sees them. Holding the key down is one press, however often it repeats; the grabs are made again when the
// keyboard or modifier mapping changes. While a grabbed key is down the server has turned our passive grab into an
// active keyboard grab, which is counted as our own (x11::ownKeyboardGrabActive) so the secure-input probe does
// not take it for a password prompt. Without an X11 connection (another Qt platform) every grab is unavailable.
// GUI thread only.
class X11KeyGrabber final : public GlobalKeyGrabbing, public QAbstractNativeEventFilter {
public:
    X11KeyGrabber();
    ~X11KeyGrabber() override;

    X11KeyGrabber(const X11KeyGrabber&) = delete;
    X11KeyGrabber& operator=(const X11KeyGrabber&) = delete;

    KeyGrabStatus grab(const QString& name, const KeyGrab& combination) override;
    void ungrab(const QString& name) override;
    bool isTakenByAnotherProgram(const KeyGrab& combination) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace vimo
