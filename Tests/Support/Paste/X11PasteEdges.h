#pragma once

#include "Platform/X11/KeyEventLedger.h"
#include "Platform/X11/KeyEventPoster.h"
#include "Platform/X11/KeyboardLayout.h"
#include "Platform/X11/SystemPasteboard.h"
#include "Support/ManualClock.h"
#include "Support/Paste/PasteRig.h"

namespace vimo::test {

// The paste rig's edges on the real X11 layer: the clipboard and the XTest keystroke on the system clock, and the
// Ctrl+V grab as the interceptor's tap. The rig's own timers run on `swapClock`, which the caller moves.
struct X11PasteEdges {
    explicit X11PasteEdges(KeyEventPoster::Options posterOptions = {});
    X11PasteEdges(const X11PasteEdges&) = delete;
    X11PasteEdges& operator=(const X11PasteEdges&) = delete;

    PasteRig::Edges rigEdges();

    SystemClock& realClock = SystemClock::shared();
    ManualClock swapClock;
    SystemPasteboard pasteboard{realClock};
    SystemKeyboardLayout layout;
    VKeyCodeResolver resolver{layout};
    KeyEventLedger ledger;
    KeyEventPoster poster;
};

} // namespace vimo::test
