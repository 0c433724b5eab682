#pragma once

#include "Core/Clock.h"
#include "Platform/KeyEventTapping.h"
#include "Platform/X11/KeyboardLayout.h"

#include <QList>
#include <atomic>
#include <functional>
#include <memory>

namespace vimo {

class KeyEventLedger;

// The user's Ctrl+V, held until the program has decided what the target should paste. An XInput 2 passive
// synchronous grab of Ctrl+V (with Caps Lock and Num Lock variants) on the root window, for every master keyboard,
// freezes the keyboard at the press; the decision replays the press to the focused window (pass) or lets the keyboard
// go without it (swallow). A watchdog lets go of a press that waits longer than `decisionTimeout`, so the keyboard can
// never stay frozen: it passes the press, or drops it while the hold is on. Raw XInput events report every other key
// press and every mouse click. All of this runs on a connection and thread of its own; the callbacks run on the thread
// that created the tap (the GUI thread).
//
// onKeyDown gets every key press, once. For a grabbed Ctrl+V (`event.grabbed`) true swallows it; for any other key
// the answer is ignored, the key has already gone on. The program's own posted Ctrl+V is replayed at once on the
// tap's thread and not reported: nothing about it needs deciding. onMouseDown gets a left, right, middle or extra
// button press anywhere (the wheel does not count).
class PasteEventTap final : public KeyEventTapping {
public:
    struct Options {
        double decisionTimeout = 0.15;
        double reconnectDelay = 1.0; // after the X connection broke
        QByteArray displayName;      // empty: $DISPLAY
    };

    PasteEventTap(VKeyCodeResolver& resolver, KeyEventLedger& ledger, Clock& clock);
    PasteEventTap(VKeyCodeResolver& resolver, KeyEventLedger& ledger, Clock& clock, Options options);
    ~PasteEventTap() override; // stops

    // True when the grab is in place; false without an X display with XInput 2.2 or when another program holds
    // the same grab. A second call on a running tap changes nothing and answers true.
    bool start() override;
    void stop() override;
    bool isRunning() const override;

    // While on, the watchdog drops a press whose decision is late instead of passing it: the program then carries
    // out the paste itself, or none. Off at first; safe from any thread, read when the watchdog fires.
    void setHoldOnTimeout(bool hold) override;
    bool holdsOnTimeout() const;

    // The keycode currently grabbed (follows layout changes).
    quint16 grabbedKeyCode() const;

    // Time from the arrival of a grabbed press to the replay or release being sent, per decided press.
    struct Decision {
        double seconds = 0;
        bool swallowed = false;
        bool timedOut = false;
        bool own = false;
    };
    QList<Decision> decisions() const;

    class Loop;

private:
    VKeyCodeResolver& resolver_;
    KeyEventLedger& ledger_;
    Clock& clock_;
    Options options_;
    std::unique_ptr<QObject> mainContext_;
    std::unique_ptr<Loop> loop_;
    std::atomic<bool> holdOnTimeout_{false};
};

} // namespace vimo
