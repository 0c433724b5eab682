// Timed program (run it under scripts/with-xvfb): how long the Ctrl+V grab holds the keyboard, from the arrival of
// the grabbed press on the tap's thread to the replay (pass) or release (swallow) being sent, with the decision
// taken on the GUI thread as the interceptor does. Prints p50, p99 and max for each answer.
#include "Core/Clock.h"
#include "Platform/X11/KeyEventLedger.h"
#include "Platform/X11/KeyboardLayout.h"
#include "Platform/X11/PasteEventTap.h"
#include "TimingReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using vimo::bench::percentile;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 500;
    vimo::SystemKeyboardLayout layout;
    vimo::VKeyCodeResolver resolver(layout);
    vimo::KeyEventLedger ledger;
    vimo::PasteEventTap tap(resolver, ledger, vimo::SystemClock::shared());
    bool swallow = false;
    tap.onKeyDown = [&](const vimo::InterceptedKeyEvent& e) { return e.grabbed && swallow; };
    if (!tap.start()) {
        std::fprintf(stderr, "the event tap did not start (no X display with XInput 2.2?)\n");
        return 1;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_keycode_t v = xcb_keycode_t(resolver.keyCode());
    std::vector<double> endToEnd[2];
    for (int i = 0; i < rounds; ++i) {
        swallow = (i % 2) == 1;
        const qsizetype before = tap.decisions().size();
        QElapsedTimer t;
        t.start();
        for (auto [type, key] : {std::pair{XCB_KEY_PRESS, xcb_keycode_t(37)}, std::pair{XCB_KEY_PRESS, v},
                                 std::pair{XCB_KEY_RELEASE, v}, std::pair{XCB_KEY_RELEASE, xcb_keycode_t(37)}})
            xcb_test_fake_input(c, uint8_t(type), key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
        while (tap.decisions().size() == before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (t.elapsed() > 5000) {
                std::fprintf(stderr, "no decision within 5 s\n");
                return 1;
            }
        }
        endToEnd[swallow].push_back(double(t.nsecsElapsed()) / 1e9);
    }
    std::vector<double> held[2];
    int timedOut = 0;
    for (const auto& d : tap.decisions()) {
        held[d.swallowed].push_back(d.seconds);
        timedOut += d.timedOut;
    }
    for (int s = 0; s < 2; ++s) {
        std::printf("%-8s n=%zu  keyboard held: p50 %.3f ms  p99 %.3f ms  max %.3f ms   "
                    "post-to-decision: p50 %.3f ms  p99 %.3f ms\n",
                    s ? "swallow" : "pass", held[s].size(), percentile(held[s], 0.5) * 1e3,
                    percentile(held[s], 0.99) * 1e3, percentile(held[s], 1.0) * 1e3, percentile(endToEnd[s], 0.5) * 1e3,
                    percentile(endToEnd[s], 0.99) * 1e3);
    }
    std::printf("watchdog passes: %d\n", timedOut);
    xcb_disconnect(c);
    return 0;
}
