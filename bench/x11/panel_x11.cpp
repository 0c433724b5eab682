// Opening the panel with the hotkey in the program's own delegate and composition root, on the X server the
// program runs on; every engine service runs beside it (clipboard capture, the Ctrl+V tap, retention, the
// permission checks every 3 s, the thumbnail cache), as in the program:
// - from the XTest press of Super+Shift+C to the panel mapped, holding the keyboard focus and painted, and to the
//   list of the opening applied; over an empty history and over 10,000 items of 300-character texts;
// - refreshPermissions() and panelStatus() on their own, the two probes each opening runs first.
// Run: scripts/with-xvfb build/bench/bench_panel_x11 [rounds] [--shots DIR]
// --shots DIR also saves the open panel, light and dark, empty and with a search typed, as PNG files.
#include "AppDelegate.h"
#include "BelorDesign/Tokens/BelorAppearance.h"
#include "CompositionRoot.h"
#include "KeyPostTargetProcess.h"
#include "Platform/X11/XConnection.h"
#include "Protocols/HistoryStoring.h"
#include "Store/SettingsStore.h"
#include "Support/EventLoop.h"
#include "TimingReport.h"
#include "Views/Panel/Logic/PanelViewModel.h"
#include "Views/Panel/Widgets/PanelController.h"
#include "Views/Panel/Widgets/PanelView.h"
#include "Views/Panel/Widgets/PanelWindow.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <random>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace vimo;
using namespace vimo::test;

namespace {

void report(const char* what, const QList<double>& ms) {
    vimo::bench::report(what, ms, 0.95);
}

// The user's keyboard and the server's view of the windows, on a connection of the bench's own.
class User {
public:
    User() {
        x_.connect();
        symbols_ = xcb_key_symbols_alloc(x_);
    }
    ~User() { xcb_key_symbols_free(symbols_); }

    void hotkey() {
        const xcb_keysym_t keys[] = {XKB_KEY_Super_L, XKB_KEY_Shift_L, XKB_KEY_c};
        for (int i = 0; i < 6; ++i)
            key(keys[i < 3 ? i : 5 - i], i < 3);
        xcb_flush(x_);
    }
    bool viewable(xcb_window_t w) {
        const x11::Reply<xcb_get_window_attributes_reply_t> r(
            xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, w), nullptr));
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    bool focusWithin(xcb_window_t w) { return x11::focusWithin(x_, w); }

private:
    void key(xcb_keysym_t sym, bool press) {
        const x11::Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols_, sym));
        xcb_test_fake_input(x_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes ? codes.get()[0] : 0, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
    }
    x11::XConnection x_;
    xcb_key_symbols_t* symbols_ = nullptr;
};

// Paints of the panel's root view.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

const char* const kWords[] = {"invoice", "meeting", "project", "release", "update",   "please",  "review",
                              "deploy",  "server",  "client",  "config",  "error",    "warning", "function",
                              "report",  "quarter", "budget",  "branch",  "customer", "holiday", "flight"};

void fill(HistoryStoring& history, int count) {
    std::mt19937_64 rng(20261221);
    const double base = Date::systemNow().secondsSince1970 - 86400.0 * 30;
    for (int n = 0; n < count; ++n) {
        QString text;
        while (text.size() < 300)
            text += QString::fromLatin1(kWords[rng() % std::size(kWords)]) + QLatin1Char(' ');
        text.truncate(300);
        NewClip clip;
        clip.title = text;
        clip.searchText = text;
        clip.sourceBundleID = QStringLiteral("org.example.editor");
        clip.sourceAppName = QStringLiteral("Editor");
        clip.representations = {ClipRepresentation{QStringLiteral("public.utf8-plain-text"), text.toUtf8(), 7}};
        clip.contentHash = QString::fromLatin1(
            QCryptographicHash::hash(QByteArray::number(n) + text.toUtf8(), QCryptographicHash::Sha256).toHex());
        history.upsert(clip, Date{base + double(n)}, 0);
    }
}

struct Opening {
    double shown = 0;   // mapped, focused and painted
    double applied = 0; // the list of the opening in place as well
};

class Bench {
public:
    Bench() {
        delegate_.applicationDidFinishLaunching();
        panel_ = delegate_.panelController();
        panel_->view()->installEventFilter(&paints_);
    }
    ~Bench() { delegate_.applicationWillTerminate(); }

    AppDelegate& delegate() { return delegate_; }
    PanelController& panel() { return *panel_; }
    xcb_window_t window() const { return xcb_window_t(panel_->window()->winId()); }

    // One hotkey press with the panel hidden; none when the panel did not come.
    std::optional<Opening> open() {
        const int paintsBefore = paints_.paints;
        QElapsedTimer t;
        t.start();
        user_.hotkey();
        Opening o;
        bool mapped = false, focused = false, painted = false, applied = false;
        while (!(mapped && focused && painted && applied)) {
            if (t.elapsed() > 5000)
                return std::nullopt;
            QCoreApplication::processEvents();
            const double now = double(t.nsecsElapsed()) / 1e6;
            const bool visible = panel_->isVisible();
            mapped = mapped || (visible && user_.viewable(window()));
            focused = focused || (visible && user_.focusWithin(window()));
            painted = painted || (visible && paints_.paints > paintsBefore);
            if (!applied && visible && !delegate_.panelViewModel()->isFetching()) {
                applied = true;
                o.applied = now;
            }
            if (mapped && focused && painted && o.shown == 0)
                o.shown = now;
        }
        o.applied = std::max(o.applied, o.shown);
        return o;
    }
    bool close() {
        user_.hotkey();
        return spinUntil([&] { return !panel_->isVisible() && !user_.viewable(window()); }, 5000);
    }

private:
    AppDelegate delegate_{AppDelegate::Options{{}, {}}};
    PanelController* panel_ = nullptr;
    PaintCounter paints_;
    User user_;
};

void measure(Bench& bench, KeyPostTargetProcess& target, int rounds, const char* label) {
    QList<double> shown, applied;
    for (int i = 0; i < rounds; ++i) {
        target.activate();
        const std::optional<Opening> o = bench.open();
        if (o) {
            shown << o->shown;
            applied << o->applied;
        }
        bench.close();
    }
    report(qPrintable(QStringLiteral("%1: press to mapped, focused, painted").arg(label)), shown);
    report(qPrintable(QStringLiteral("%1: press to the opening's list applied").arg(label)), applied);
}

void measureProbes(Bench& bench, int rounds) {
    QList<double> refresh, status;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        bench.delegate().root()->refreshPermissions();
        refresh << double(t.nsecsElapsed()) / 1e6;
        t.restart();
        (void)bench.delegate().panelStatus();
        status << double(t.nsecsElapsed()) / 1e6;
    }
    report("refreshPermissions()", refresh);
    report("panelStatus()", status);
}

// The open panel on the screen, with some room around it.
void shoot(Bench& bench, const QString& path) {
    QCoreApplication::processEvents();
    const QRect around = bench.panel().window()->frameGeometry().adjusted(-40, -40, 40, 40);
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, around.x(), around.y(), around.width(), around.height());
    if (!shot.save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("wrote %s\n", qPrintable(path));
}

void screenshots(Bench& bench, KeyPostTargetProcess& target, const QString& folder) {
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        BelorAppearance::shared().setOverride(dark);
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        target.activate();
        if (!bench.open())
            continue;
        shoot(bench, folder + QStringLiteral("/panel-open-%1.png").arg(scheme));
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("@Editor report")});
        spinUntil([&] { return bench.delegate().panelViewModel()->query() == QStringLiteral("report"); }, 5000);
        spinUntil([&] { return !bench.delegate().panelViewModel()->isFetching(); }, 5000);
        shoot(bench, folder + QStringLiteral("/panel-chip-%1.png").arg(scheme));
        bench.close();
    }
    BelorAppearance::shared().setOverride(std::nullopt);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int rounds = 40;
    QString shots;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--shots" && i + 1 < argc)
            shots = QString::fromLocal8Bit(argv[++i]);
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    KeyPostTargetProcess target;
    if (!target.start() || !target.activate()) {
        std::fprintf(stderr, "no target window (is there an X server?)\n");
        return 1;
    }
    Bench bench;
    if (!bench.open() || !bench.close()) {
        std::fprintf(stderr, "the hotkey does not open the panel\n");
        return 1;
    }
    measureProbes(bench, rounds);
    measure(bench, target, rounds, "empty history");

    HistoryStoring& history = bench.delegate().root()->history();
    bench.delegate().root()->settings().update([](VimoSettings& s) { s.maxItems = 10'000; });
    QElapsedTimer filling;
    filling.start();
    fill(history, 10'000);
    std::printf("filled 10,000 items in %.1f s\n", double(filling.elapsed()) / 1e3);
    measure(bench, target, rounds, "10,000 items");
    if (!shots.isEmpty())
        screenshots(bench, target, shots);
    return 0;
}
