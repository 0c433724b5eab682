#pragma once

#include <QtGlobal>
#include <memory>

namespace vimo::test {

// A stand-in for a hardware keyboard under Xvfb. Xvfb's own keyboard cannot be typed on, and xdotool and XTest
// come from "Virtual core XTEST keyboard", which the tap rightly counts as synthetic. So this adds a second master
// device ("vimo-fake") and makes it this connection's client pointer: XTest input sent here then comes from
// "vimo-fake XTEST keyboard", a device the tap has no reason to treat as synthetic, exactly as a second physical
// keyboard would. The extra master has its own focus, which the test points at the target window.
class EventTapFakeKeyboard {
public:
    EventTapFakeKeyboard();
    ~EventTapFakeKeyboard(); // removes the master again

    bool setUp();
    int sourceDeviceID() const; // "vimo-fake XTEST keyboard"
    bool focus(quint32 window);
    bool key(quint8 keycode, bool press);
    // Ctrl down, V down, V up, Ctrl up.
    bool ctrlV(quint8 vKeyCode);

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace vimo::test
