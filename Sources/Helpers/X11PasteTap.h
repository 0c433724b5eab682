#pragma once

#include "Engine/Paste/PasteInterceptor.h"
#include "Platform/X11/PasteEventTap.h"

namespace vimo {

// The Ctrl+V interceptor's tap over the X11 grab: passes the grab's key presses and clicks on to whatever the
// interceptor installed.
class X11PasteTap final : public KeyEventTapping {
public:
    X11PasteTap(VKeyCodeResolver& resolver, KeyEventLedger& ledger, Clock& clock) : tap_(resolver, ledger, clock) {}

    bool start() override {
        tap_.onKeyDown = [this](const InterceptedKeyEvent& event) { return onKeyDown ? onKeyDown(event) : false; };
        tap_.onMouseDown = [this] {
            if (onMouseDown)
                onMouseDown();
        };
        return tap_.start();
    }
    void stop() override { tap_.stop(); }
    bool isRunning() const override { return tap_.isRunning(); }
    void setHoldOnTimeout(bool hold) override { tap_.setHoldOnTimeout(hold); }

private:
    PasteEventTap tap_;
};

} // namespace vimo
