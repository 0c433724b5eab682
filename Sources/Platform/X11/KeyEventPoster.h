#pragma once

#include "Core/Clock.h"
#include "Platform/X11/KeyboardLayout.h"
#include "Protocols/KeyEventPosting.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace vimo {

class KeyEventLedger;

// Posts the paste keystroke (Ctrl+V: the program's Command key is Ctrl here) with XTest on a connection of its own.
// It posts only once the keyboard focus sits in the active window of another program (or in the one window a post
// was told to expect) and no key is held, so the user's Shift or Return still being down cannot turn it into
// another shortcut; it waits for that at most `readyTimeout` on the injected clock and reports false when it did
// not post. Every press is entered in the ledger so the event tap knows it as ours.
class KeyEventPoster final : public KeyEventPosting {
public:
    struct Options {
        // Seconds to wait for focus and released keys; a Ctrl+V the interceptor swallowed is still held down.
        double readyTimeout = 1.0;
        double pollInterval = 0.01;
        bool allowOwnWindow = false; // tests and the program's own windows aside, never paste into ourselves
        QByteArray displayName;      // empty: $DISPLAY
    };

    KeyEventPoster(VKeyCodeResolver& resolver, KeyEventLedger& ledger, Clock& clock);
    KeyEventPoster(VKeyCodeResolver& resolver, KeyEventLedger& ledger, Clock& clock, Options options);
    ~KeyEventPoster() override;

    // Blocks the caller up to `readyTimeout` (sleeping on the clock); true when Ctrl+V went out.
    bool postPaste() override;

    // The same without blocking: checks readiness on `context`'s thread through the clock's timers and calls
    // `done` there with the result. The Ctrl+V interceptor must use this one: while the tap holds the user's
    // Ctrl+V the keys read as down, and a post can only reach the target once the grab has ended.
    void postPasteWhenReady(QObject* context, std::function<void(bool)> done) override;

    // The next post waits for the focus inside `window` (a top-level window of another program, given the focus
    // back just now) rather than in whichever window is active, and fails at once when that window is gone; 0 says
    // there is no window to paste into, and the next post fails. Holds for one post.
    void expectFocusIn(quint32 window);

    // The readiness test on its own: focus in another program's active window, or inside `expected` when given, and
    // no key down.
    enum class Readiness { ready, noDisplay, focusElsewhere, keysDown, targetGone };
    Readiness readiness(std::optional<quint32> expected = std::nullopt);

    struct Impl;

private:
    bool postNow();
    std::optional<quint32> takeExpected();
    void pollReady(QObject* context, double deadline, std::optional<quint32> expected,
                   std::shared_ptr<std::function<void(bool)>> done);

    VKeyCodeResolver& resolver_;
    KeyEventLedger& ledger_;
    Clock& clock_;
    Options options_;
    std::unique_ptr<Impl> d_;
    std::optional<quint32> expected_; // under d_'s mutex
};

} // namespace vimo
