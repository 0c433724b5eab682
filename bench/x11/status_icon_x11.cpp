// Wall time of the tray icon's refresh, the work the delegate does every 2 s and after every change that shows on
// the icon: the capture, clipboard-access and paste-stack reads, the secure-input probe (X round trips), the state,
// and the tray's availability check, with the whole program's services running and trayer as the tray.
// Run: scripts/with-xvfb build/bench/bench_status_icon_x11 [--no-tray]
#include "AppDelegate.h"
#include "CompositionRoot.h"
#include "Engine/Capture/CaptureCoordinator.h"
#include "Protocols/SecureInputChecking.h"
#include "Support/EventLoop.h"
#include "Support/Trayer.h"
#include "TimingReport.h"
#include "Views/MenuBar/Logic/MenuBarIconState.h"
#include "Views/MenuBar/Widgets/StatusItemController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace vimo;
using vimo::bench::percentile;

namespace {

void report(const char* what, const std::vector<double>& ms) {
    std::printf("%-52s n=%zu  median %.3f ms  p95 %.3f ms  max %.3f ms\n", what, ms.size(), percentile(ms, 0.5),
                percentile(ms, 0.95), percentile(ms, 1.0));
}

std::vector<double> timed(int runs, const std::function<void()>& before, const std::function<void()>& work) {
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const bool withTray = !(argc > 1 && std::strcmp(argv[1], "--no-tray") == 0);
    std::unique_ptr<test::Trayer> trayer;
    if (withTray) {
        trayer = std::make_unique<test::Trayer>();
        if (!test::spinUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 15000)) {
            std::fprintf(stderr, "trayer did not come up\n");
            return 1;
        }
    }
    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    StatusItemController& item = *delegate.statusItem();
    if (withTray && !test::spinUntil([&] { return item.screenRect().has_value(); }, 15000)) {
        std::fprintf(stderr, "the icon did not get into the tray\n");
        return 1;
    }
    CaptureCoordinator& capture = *delegate.root()->capture();
    const SecureInputChecking& secureInput = delegate.root()->secureInput();
    std::printf("tray: %s\n", withTray ? "trayer (XEmbed)" : "none");

    const int runs = 500;
    report("secure-input probe alone", timed(runs, {}, [&] { secureInput.isSecureInputEnabled(); }));
    report("refresh, nothing changed", timed(runs, {}, [&] { delegate.refreshStatusIcon(); }));
    bool paused = false;
    const auto flip = [&] {
        paused = !paused;
        capture.setPausedByUser(paused);
    };
    report("refresh, icon changed", timed(runs, flip, [&] { delegate.refreshStatusIcon(); }));
    // The picture is drawn when the tray repaints the icon, a turn later; the capture change's own posted refresh
    // runs before the clock starts.
    bool stack = false;
    report("icon changed, drawn by the tray",
           timed(
               runs, [&] { QCoreApplication::processEvents(); },
               [&] {
                   stack = !stack;
                   item.update(stack ? MenuBarIconState::stack("12/30") : MenuBarIconState::capturePaused());
                   QCoreApplication::processEvents();
               }));
    report("secure-input probe alone, again", timed(runs, {}, [&] { secureInput.isSecureInputEnabled(); }));
    report("tray availability alone", timed(runs, {}, [] { QSystemTrayIcon::isSystemTrayAvailable(); }));
    capture.setPausedByUser(false);
    delegate.applicationWillTerminate();
    return 0;
}
