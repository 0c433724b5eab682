// End-to-end paste timings on the real X11 layer, against a target window of another process:
// - a single paste: from PasteService::paste() to the target having the text;
// - the Ctrl+V decision: from a "hardware" press to the interceptor's answer, with the clipboard prepared ahead
//   (a cache entry) and without (the unprepared-clipboard guard reads and scans the clipboard).
// Run: scripts/with-xvfb build/bench/bench_paste_x11 [rounds]
#include "EventTapFakeKeyboard.h"
#include "KeyPostTargetProcess.h"
#include "Support/EventLoop.h"
#include "Support/Paste/X11PasteEdges.h"
#include "Timings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace vimo;
using namespace vimo::test;

namespace {

void report(const char* what, const QList<double>& ms) {
    vimo::bench::report(what, ms, 0.99);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 30;
    KeyPostTargetProcess target;
    if (!target.start() || !target.activate()) {
        std::fprintf(stderr, "no target window (is there an X server?)\n");
        return 1;
    }
    X11PasteEdges x11;
    PasteRig rig{x11.rigEdges()};
    SystemPasteboard& pasteboard = x11.pasteboard;
    ManualClock& swapClock = x11.swapClock;
    const AppRef chat{"org.example.chat", "Chat"};
    rig.settings.value.protectedApps = {chat};
    rig.wasClipboardRead = [&](qint64 count) { return pasteboard.wasWriteFetched(count); };

    // Single pastes.
    QList<double> single;
    rig.frontmost.app = AppRef{"org.example.editor", "Editor"};
    for (int i = 0; i < rounds; ++i) {
        rig.history.reps[i + 1] = text(QByteArray("paste number ") + QByteArray::number(i));
        target.clearSeen();
        QElapsedTimer t;
        t.start();
        bool finished = false;
        rig.service.paste(clip(i + 1), PasteMode::standard, [&](PasteOutcome) { finished = true; });
        spinUntil([&] { return finished; });
        if (target.waitForLine("paste "))
            single << double(t.nsecsElapsed()) / 1e6;
    }
    report("single paste, call to text in the target", single);

    // Ctrl+V decisions with and without a prepared entry.
    EventTapFakeKeyboard keyboard;
    if (!keyboard.setUp() || !keyboard.focus(target.window()) || !rig.interceptor.start()) {
        std::fprintf(stderr, "no XInput 2 grab\n");
        return 1;
    }
    rig.frontmost.app = chat;
    QList<double> prepared, guarded;
    for (int i = 0; i < 2 * rounds; ++i) {
        const bool withEntry = i % 2 == 0;
        const qint64 count = pasteboard.write({ClipRepresentation{"public.utf8-plain-text", "key SECRET", 7}}, {});
        rig.cache.clear();
        if (withEntry) {
            ClipboardPreparationCache::Entry e;
            e.changeCount = count;
            e.isSensitive = true;
            e.redactedFlavours = QList<ClipRepresentation>{{"public.utf8-plain-text", "key [REDACTED:token]", 0}};
            e.redactedCount = 1;
            rig.cache.store(e);
        }
        QElapsedTimer t;
        t.start();
        keyboard.ctrlV(quint8(x11.resolver.keyCode()));
        if (!spinUntil([&] { return rig.interceptor.hasPendingSwap(); }))
            continue;
        (withEntry ? prepared : guarded) << double(t.nsecsElapsed()) / 1e6;
        spinUntil([&] { return pasteboard.wasWriteFetched(pasteboard.changeCount()); }, 2000);
        target.waitForLine("paste ");
        swapClock.advance(2.0);
    }
    report("Ctrl+V press to swap decided, prepared entry", prepared);
    report("Ctrl+V press to swap decided, guard scans", guarded);
    rig.interceptor.stopTap();
    return 0;
}
