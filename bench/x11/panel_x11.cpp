// Opening the panel with the hotkey in the program's own delegate and composition root, on the X server the
// program runs on; every engine service runs beside it (clipboard capture, the Ctrl+V tap, retention, the
// permission checks every 3 s, the thumbnail cache), as in the program:
// - from the XTest press of Super+Shift+C to the panel mapped, holding the keyboard focus and painted, and to the
//   list of the opening applied and painted; over an empty history and over 10,000 items of 300-character texts
//   with 30 images among the newest 200 (the first opening with the thumbnails not yet made, then with them made);
// - a keystroke in the search field to the list of its 200 results applied and painted, and the text's arrival in
//   the view model to that list applied (the program's own part), for each length of the search text, at 10,000
//   items and at 100,000 (more than the program keeps: that delegate runs on a stopped clock, so that retention
//   leaves them and the timed probes do not run);
// - the resident memory at launched(), after the first opening, and after 100 openings each with a search typed;
// - refreshPermissions() and panelStatus() on their own, the two probes each opening runs first.
// Run: scripts/with-xvfb build/bench/bench_panel_x11 [rounds]
//      scripts/with-xvfb build/bench/bench_panel_x11 --keystrokes [--settled] [rounds]   only the keystrokes at
//      10,000 items; with --settled each round waits for the cleared search's list to be painted before typing.
//      scripts/with-xvfb build/bench/bench_panel_x11 --shots DIR   (or VIMO_PANEL_SHOTS=DIR): measures nothing,
//      fills a small history and saves the open panel in light and dark as PNG files in DIR.
#include "AppDelegate.h"
#include "BelorDesign/Tokens/BelorAppearance.h"
#include "CompositionRoot.h"
#include "KeyPostTargetProcess.h"
#include "Platform/X11/XConnection.h"
#include "Protocols/HistoryStoring.h"
#include "Store/FileUserDefaults.h"
#include "Store/SettingsStore.h"
#include "Support/EventLoop.h"
#include "Support/ManualClock.h"
#include "TimingReport.h"
#include "Views/Panel/Logic/PanelViewModel.h"
#include "Views/Panel/Widgets/PanelController.h"
#include "Views/Panel/Widgets/PanelListView.h"
#include "Views/Panel/Widgets/PanelView.h"
#include "Views/Panel/Widgets/PanelWidgetFixture.h"
#include "Views/Panel/Widgets/PanelWindow.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <random>
#include <unistd.h>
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
    // One key pressed and let go, with Shift held when `shift`.
    void tap(xcb_keysym_t sym, bool shift = false) {
        if (shift)
            key(XKB_KEY_Shift_L, true);
        key(sym, true);
        key(sym, false);
        if (shift)
            key(XKB_KEY_Shift_L, false);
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

// Paints of any widget in the panel's window, seen by the application before the widget itself.
class PaintCounter final : public QObject {
public:
    QWidget* window = nullptr;
    int paints = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window)
            ++paints;
        return false;
    }
};

double residentMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

const char* const kWords[] = {"invoice", "meeting", "project", "release", "update",   "please",  "review",
                              "deploy",  "server",  "client",  "config",  "error",    "warning", "function",
                              "report",  "quarter", "budget",  "branch",  "customer", "holiday", "flight"};

NewClip imageClip(int n, QSize size) {
    NewClip clip;
    clip.kind = ClipKind::image;
    clip.title = QStringLiteral("Image");
    clip.imageWidth = size.width();
    clip.imageHeight = size.height();
    clip.sourceBundleID = QStringLiteral("org.example.viewer");
    clip.sourceAppName = QStringLiteral("Viewer");
    const QByteArray png = pictureBytes(size, QColor::fromHsv((n * 37) % 360, 160, 200), QColor(30, 30, 60));
    clip.representations = {ClipRepresentation{QStringLiteral("public.png"), png, 1}};
    clip.contentHash = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex());
    return clip;
}

// `count` texts from item `from` on, a second apart; with `images`, 30 images among the newest 200.
void fill(HistoryStoring& history, int from, int count, bool images = false) {
    std::mt19937_64 rng(20261221 + quint64(from));
    const double base = Date::systemNow().secondsSince1970 - 86400.0 * 30;
    if (images)
        for (int k = 0; k < 30; ++k)
            history.upsert(imageClip(k, QSize(1280, 800)), Date{base + double(from + count - 200 + k * 6) + 0.5}, 0);
    for (int n = from; n < from + count; ++n) {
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
    double applied = 0; // the list of the opening in place and painted as well
};

class Bench {
public:
    // The system clock when `clock` is absent.
    explicit Bench(Clock* clock = nullptr) : delegate_(AppDelegate::Options{rootOptions(clock), {}}) {
        QObject::connect(&delegate_, &AppDelegate::launched, [this] { launchedMB_ = residentMB(); });
        delegate_.applicationDidFinishLaunching();
        panel_ = delegate_.panelController();
        paints_.window = panel_->window();
        qApp->installEventFilter(&paints_);
    }
    ~Bench() {
        qApp->removeEventFilter(&paints_);
        delegate_.applicationWillTerminate();
    }
    double launchedMB() const { return launchedMB_; }
    PanelViewModel& viewModel() { return *delegate_.panelViewModel(); }
    User& user() { return user_; }

    // Types one key into the open panel's search field: the times until the view model has the new text, until
    // the list of its results is in place (views included), and until the panel has painted it; none when it was
    // not painted within 5 s.
    struct Keystroke {
        double queried = 0;
        double applied = 0;
        double painted = 0;
    };
    std::optional<Keystroke> keystroke(xcb_keysym_t sym, const QString& expectedQuery) {
        const int paintsBefore = paints_.paints;
        QElapsedTimer t;
        Keystroke k;
        QObject context;
        const auto at = [&t] { return double(t.nsecsElapsed()) / 1e6; };
        // Connected after the views: runs once they have taken the change.
        QObject::connect(&viewModel(), &PanelViewModel::queryChanged, &context, [&] { k.queried = at(); });
        QObject::connect(&viewModel(), &PanelViewModel::sectionsChanged, &context, [&] { k.applied = at(); });
        t.start();
        user_.tap(sym);
        int paintsAtApply = -1;
        while (t.elapsed() < 5000) {
            // A paint in the turn that applied the list may be the list's own.
            const int paintsBeforeTurn = paints_.paints;
            QCoreApplication::processEvents();
            if (paintsAtApply < 0 && viewModel().query() == expectedQuery && !viewModel().isFetching())
                paintsAtApply = std::max(paintsBefore, paintsBeforeTurn);
            if (paintsAtApply >= 0 && paints_.paints > paintsAtApply) {
                k.painted = at();
                return k;
            }
        }
        return std::nullopt;
    }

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
        bool mapped = false, focused = false, painted = false, listed = false;
        int paintsAtApply = -1;
        while (!(mapped && focused && painted && listed)) {
            if (t.elapsed() > 5000)
                return std::nullopt;
            const int paintsBeforeTurn = paints_.paints;
            QCoreApplication::processEvents();
            const double now = double(t.nsecsElapsed()) / 1e6;
            const bool visible = panel_->isVisible();
            mapped = mapped || (visible && user_.viewable(window()));
            focused = focused || (visible && user_.focusWithin(window()));
            painted = painted || (visible && paints_.paints > paintsBefore);
            if (paintsAtApply < 0 && visible && !delegate_.panelViewModel()->isFetching())
                paintsAtApply = std::max(paintsBefore, paintsBeforeTurn);
            if (!listed && paintsAtApply >= 0 && paints_.paints > paintsAtApply) {
                listed = true;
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
    static CompositionRoot::Options rootOptions(Clock* clock) {
        CompositionRoot::Options o;
        o.clock = clock;
        return o;
    }
    AppDelegate delegate_;
    double launchedMB_ = 0;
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
    report(qPrintable(QStringLiteral("%1: press to the opening's list painted").arg(label)), applied);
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

// For each length of "report", a keystroke typing its last letter into the open panel, the text before it
// typed already; each round starts from an empty search. Also says how many rows the searches listed.
void measureKeystrokes(Bench& bench, KeyPostTargetProcess& target, int rounds, const char* label,
                       bool settled = false) {
    const QString word = QStringLiteral("report");
    QList<QList<double>> byLength(word.size()), queried(word.size()), applied(word.size()), afterText(word.size());
    QList<int> rows(word.size(), 0);
    target.activate();
    if (!bench.open()) {
        std::fprintf(stderr, "%s: the panel did not open\n", label);
        return;
    }
    for (int round = 0; round < rounds; ++round) {
        for (int n = 1; n <= word.size(); ++n) {
            const auto k = bench.keystroke(xcb_keysym_t(word[n - 1].unicode()), word.left(n));
            if (k) {
                byLength[n - 1] << k->painted;
                queried[n - 1] << k->queried;
                applied[n - 1] << k->applied;
                afterText[n - 1] << k->applied - k->queried;
            }
            rows[n - 1] = std::max(rows[n - 1], int(bench.viewModel().rows().size()));
        }
        if (settled) {
            // Clears the search, and the next round starts once that list is painted too: the first letter is
            // then timed alone, as a user would type it, not behind the repaint the clearing started.
            bench.keystroke(XKB_KEY_Escape, QString());
            continue;
        }
        bench.user().tap(XKB_KEY_Escape); // clears the search
        spinUntil([&] { return bench.viewModel().query().isEmpty() && !bench.viewModel().isFetching(); }, 5000);
    }
    bench.close();
    for (int n = 1; n <= word.size(); ++n) {
        const QString what = QStringLiteral("%1, \"%2\" (%3 rows): key to ").arg(label, word.left(n)).arg(rows[n - 1]);
        report(qPrintable(what + QStringLiteral("text")), queried[n - 1]);
        report(qPrintable(what + QStringLiteral("list applied")), applied[n - 1]);
        // The program's own part: the X server's delivery of the key is in "text" alone.
        report(qPrintable(QStringLiteral("%1, \"%2\": text to list applied").arg(label, word.left(n))),
               afterText[n - 1]);
        report(qPrintable(what + QStringLiteral("painted")), byLength[n - 1]);
    }
}

// Openings, each with a search typed, and the resident memory they leave.
void measureCycles(Bench& bench, KeyPostTargetProcess& target, int cycles) {
    const double before = residentMB();
    for (int i = 0; i < cycles; ++i) {
        target.activate();
        if (!bench.open())
            continue;
        bench.keystroke(XKB_KEY_r, QStringLiteral("r"));
        bench.keystroke(XKB_KEY_e, QStringLiteral("re"));
        bench.close();
    }
    std::printf("RSS after %d open/type/close cycles: %.1f MB (%+.1f MB)\n", cycles, residentMB(),
                residentMB() - before);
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

// A small history of each kind of clip, the newest last.
void fillForShots(HistoryStoring& history) {
    const double now = Date::systemNow().secondsSince1970;
    int n = 0;
    const auto text = [&](const QString& t, const QString& app, ClipKind kind = ClipKind::text) {
        NewClip clip;
        clip.kind = kind;
        clip.title = t;
        clip.searchText = t;
        clip.sourceBundleID = QStringLiteral("org.example.") + app.toLower();
        clip.sourceAppName = app;
        clip.representations = {ClipRepresentation{QStringLiteral("public.utf8-plain-text"), t.toUtf8(), 7}};
        clip.contentHash =
            QString::fromLatin1(QCryptographicHash::hash(t.toUtf8(), QCryptographicHash::Sha256).toHex());
        history.upsert(clip, Date{now - 3600.0 + 60.0 * ++n}, 0);
    };
    text(QStringLiteral("Thanks, see you tomorrow at the station!"), QStringLiteral("Chat"));
    text(QStringLiteral("#2DD4BF"), QStringLiteral("Editor"), ClipKind::color);
    text(QStringLiteral("https://example.org/articles/clipboard-history?id=7"), QStringLiteral("Browser"),
         ClipKind::link);
    history.upsert(imageClip(1, QSize(1600, 1000)), Date{now - 3600.0 + 60.0 * ++n}, 0);
    text(QStringLiteral("git commit --amend --no-edit && git push --force-with-lease"), QStringLiteral("Terminal"));
    text(QStringLiteral("Meeting notes: the quarterly report goes out on Friday; Dana checks the figures, Lee the "
                        "charts. Budget review moves to next week."),
         QStringLiteral("Notes"));
    history.upsert(imageClip(2, QSize(900, 1200)), Date{now - 3600.0 + 60.0 * ++n}, 0);
    text(QStringLiteral("SELECT id, title FROM item WHERE kind = 'image' ORDER BY created_at DESC LIMIT 20;"),
         QStringLiteral("Editor"));
    text(QStringLiteral("The newest clip, already on the clipboard"), QStringLiteral("Notes"));
}

// Moves the cursor down to the first row whose item is of `kind`.
void cursorTo(Bench& bench, ClipKind kind) {
    for (int i = 0; i < 20; ++i) {
        const std::optional<ClipItem> item = bench.viewModel().cursorItem();
        if (item && item->kind == kind)
            return;
        const int before = bench.viewModel().cursor();
        bench.user().tap(XKB_KEY_Down);
        if (!spinUntil([&] { return bench.viewModel().cursor() != before; }, 2000))
            return;
    }
}

void settleForShot(Bench& bench) {
    // Thumbnails made on the executor arrive on later turns.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 400)
        QCoreApplication::processEvents();
    (void)bench;
}

void screenshots(Bench& bench, KeyPostTargetProcess& target, const QString& folder) {
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        BelorAppearance::shared().setOverride(dark);
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        target.activate();
        if (!bench.open())
            continue;
        settleForShot(bench);
        shoot(bench, folder + QStringLiteral("/open-panel-rows-%1.png").arg(scheme));
        cursorTo(bench, ClipKind::image);
        settleForShot(bench);
        shoot(bench, folder + QStringLiteral("/open-panel-image-%1.png").arg(scheme));
        bench.user().tap(XKB_KEY_Tab);
        bench.user().tap(XKB_KEY_Down);
        bench.user().tap(XKB_KEY_Tab);
        bench.user().tap(XKB_KEY_Down);
        bench.user().tap(XKB_KEY_Tab);
        settleForShot(bench);
        shoot(bench, folder + QStringLiteral("/open-panel-tray-%1.png").arg(scheme));
        bench.user().tap(XKB_KEY_Escape); // the selection goes
        bench.user().tap(XKB_KEY_space);
        settleForShot(bench);
        shoot(bench, folder + QStringLiteral("/open-panel-quicklook-%1.png").arg(scheme));
        bench.user().tap(XKB_KEY_Escape);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("@Notes report")});
        spinUntil([&] { return bench.viewModel().query() == QStringLiteral("report"); }, 5000);
        settleForShot(bench);
        shoot(bench, folder + QStringLiteral("/open-panel-search-%1.png").arg(scheme));
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("zzz")});
        spinUntil([&] { return bench.viewModel().query() == QStringLiteral("reportzzz"); }, 5000);
        settleForShot(bench);
        shoot(bench, folder + QStringLiteral("/open-panel-noresults-%1.png").arg(scheme));
        bench.close();
    }
    BelorAppearance::shared().setOverride(std::nullopt);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int rounds = 40;
    QString shots = qEnvironmentVariable("VIMO_PANEL_SHOTS");
    bool keystrokesOnly = false;
    bool settled = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--shots" && i + 1 < argc)
            shots = QString::fromLocal8Bit(argv[++i]);
        else if (QByteArray(argv[i]) == "--keystrokes")
            keystrokesOnly = true;
        else if (QByteArray(argv[i]) == "--settled")
            settled = true;
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    // A user past the first run: no welcome window among the panel's neighbours.
    {
        FileUserDefaults defaults;
        VimoSettings settings;
        settings.hasCompletedOnboarding = true;
        defaults.setData(QString::fromLatin1(SettingsStore::kSettingsKey), settings.toJson());
    }
    KeyPostTargetProcess target;
    if (!target.start() || !target.activate()) {
        std::fprintf(stderr, "no target window (is there an X server?)\n");
        return 1;
    }
    if (!shots.isEmpty()) {
        Bench bench;
        target.activate();
        if (bench.open()) {
            settleForShot(bench);
            BelorAppearance::shared().setOverride(false);
            shoot(bench, shots + QStringLiteral("/open-panel-empty-light.png"));
            BelorAppearance::shared().setOverride(true);
            settleForShot(bench);
            shoot(bench, shots + QStringLiteral("/open-panel-empty-dark.png"));
            BelorAppearance::shared().setOverride(std::nullopt);
            bench.close();
        }
        fillForShots(bench.delegate().root()->history());
        screenshots(bench, target, shots);
        return 0;
    }
    if (keystrokesOnly) {
        Bench bench;
        bench.delegate().root()->settings().update([](VimoSettings& s) { s.maxItems = 10'000; });
        fill(bench.delegate().root()->history(), 0, 10'000, true);
        measureKeystrokes(bench, target, rounds, "10,000 items", settled);
        return 0;
    }
    {
        Bench bench;
        const std::optional<Opening> first = bench.open();
        if (!first || !bench.close()) {
            std::fprintf(stderr, "the hotkey does not open the panel\n");
            return 1;
        }
        std::printf("RSS at launched(): %.1f MB; after the first opening (empty history): %.1f MB\n",
                    bench.launchedMB(), residentMB());
        measureProbes(bench, rounds);
        measure(bench, target, rounds, "empty history");

        HistoryStoring& history = bench.delegate().root()->history();
        bench.delegate().root()->settings().update([](VimoSettings& s) { s.maxItems = 10'000; });
        QElapsedTimer filling;
        filling.start();
        fill(history, 0, 10'000, true);
        std::printf("filled 10,000 items (30 images) in %.1f s; RSS %.1f MB\n", double(filling.elapsed()) / 1e3,
                    residentMB());
        target.activate();
        if (const std::optional<Opening> cold = bench.open()) {
            std::printf("10,000 items, thumbnails not made yet: press to painted %.1f ms, list painted %.1f ms\n",
                        cold->shown, cold->applied);
            bench.close();
        }
        measure(bench, target, rounds, "10,000 items");
        std::printf("RSS after the openings at 10,000 items: %.1f MB (%+.1f MB over launched())\n", residentMB(),
                    residentMB() - bench.launchedMB());
        measureKeystrokes(bench, target, rounds, "10,000 items");
        measureCycles(bench, target, 100);
    }
    // More than the program keeps: on a stopped clock retention never trims them, and no timed probe runs.
    {
        ManualClock stopped;
        Bench bench(&stopped);
        QElapsedTimer filling;
        filling.start();
        fill(bench.delegate().root()->history(), 10'000, 90'000);
        std::printf("filled to 100,000 items in %.1f s\n", double(filling.elapsed()) / 1e3);
        measureKeystrokes(bench, target, std::max(1, rounds / 2), "100,000 items");
    }
    return 0;
}
