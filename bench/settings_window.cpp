// Opening the settings window at each section until its pane has painted, as the router opens it: the window and
// its pane models built from the dependencies, shown, centred and raised. A timed program, not a benchmark loop:
// the first opening of the process (fonts, style, the first window) is reported apart from the warm ones. Runs
// offscreen unless QT_QPA_PLATFORM says otherwise; under scripts/with-xvfb set QT_QPA_PLATFORM=xcb to include the
// X server and the window manager.
//
// The History pane reads a real history of VIMO_BENCH_ITEMS clips (default 10,000), the Advanced pane the real
// probes. Then, on the GUI thread: one Advanced refresh (the three probes, as the pane reads them when it comes on
// screen) and one tick (the process list off the GUI thread), the history's statistics, and what Clear History
// costs: clearUnpinned() itself, and the longest the GUI thread waits while the pane runs it.
// Then, in the Paste pane, typing into the custom separator: every settings write makes capture prepare the
// current clipboard again, so the writes are counted per keystroke and per 100 ms, at a fast typist's pace and at
// key repeat, with the writes coalesced as the program does and without. And in the rule editor sheet, one
// keystroke in the try-it sample of 1 KB until the sheet has drawn its new preview, and a keystroke that makes the
// pattern catastrophic, until the sheet answers again.
#include "BelorDesign/Tokens/Typography.h"
#include "BelorDesign/Utilities/LaunchAtLogin.h"
#include "BelorUpdater/StubUpdaterService.h"
#include "Engine/Capture/KVMDetector.h"
#include "Engine/Storage/HistoryStore.h"
#include "Platform/Linux/AppListProvider.h"
#include "Platform/Linux/SystemProcessLister.h"
#include "Platform/Linux/WorkspaceAppInstallChecker.h"
#include "Platform/X11/AccessibilityPermission.h"
#include "Platform/X11/SystemPasteboardPrivacy.h"
#include "Protocols/AppServices.h"
#include "Protocols/DateProviding.h"
#include "Store/FileUserDefaults.h"
#include "Store/SettingsStore.h"
#include "TimingReport.h"
#include "Views/MenuBar/Logic/HotkeyStoring.h"
#include "Views/MenuBar/Logic/PanelHotkey.h"
#include "Views/Settings/Logic/AdvancedSettingsModel.h"
#include "Views/Settings/Logic/HistorySettingsModel.h"
#include "Views/Settings/Widgets/AdvancedSettingsView.h"
#include "Views/Settings/Widgets/CleanupSettingsView.h"
#include "Views/Settings/Widgets/PasteSettingsView.h"
#include "Views/Settings/Widgets/SettingsWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace vimo;
using vimo::bench::percentile;

namespace {

constexpr int kRuns = 30;

// The registry's "togglePanel" without an X server: what the General pane reads when it is built.
class DefaultHotkey final : public HotkeyStoring {
public:
    std::optional<BelorShortcut> shortcut() const override { return PanelHotkey::defaultShortcut; }
    void setShortcut(std::optional<BelorShortcut>) override {}
    void setPaused(bool) override {}
};

// Sees the first paint of anything inside the window's pane: Qt sends no paint event to a plain container.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget* pane) : pane_(pane) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w == pane_ || pane_->isAncestorOf(w))
                painted = true;
        }
        return false;
    }

private:
    QWidget* pane_;
};

double openOnce(const SettingsDependencies& deps, SettingsSection section) {
    QElapsedTimer t;
    t.start();
    auto window = std::make_unique<SettingsWindow>(deps, section);
    PaintWatch watch(window->pane());
    window->bringToFront();
    while (!watch.painted && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double ms = t.nsecsElapsed() / 1e6;
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

// The clips stay readable: the bench measures the store, not the cipher.
class PlainVault final : public Vaulting {
public:
    QByteArray seal(const QByteArray& plain) override { return plain; }
    QByteArray open(const QByteArray& sealed) override { return sealed; }
};

// The router's grant buttons, with nothing to open.
class QuietRouter final : public AppRouting {
public:
    void openSettings(std::optional<SettingsSection>) override {}
    void openOnboarding() override {}
    void openPasteboardPrivacySettings() override {}
    void requestAccessibility() override {}
};

// `count` clips: mostly short texts, one in twenty a 10 KB text, one in fifty a 40 KB image, one in forty pinned.
void fill(HistoryStore& history, qint64 count, qint64 generation) {
    QList<qint64> pinned;
    for (qint64 n = 0; n < count; ++n) {
        NewClip clip;
        const QString text = n % 20 == 0
                                 ? QString(10'000, QChar(u'a' + int(n % 26)))
                                 : QStringLiteral("clip %1 of generation %2, a short line").arg(n).arg(generation);
        clip.contentHash = QStringLiteral("g%1-n%2").arg(generation).arg(n);
        if (n % 50 == 0) {
            clip.kind = ClipKind::image;
            clip.title = QStringLiteral("Image 640 \u00d7 480");
            clip.imageWidth = 640;
            clip.imageHeight = 480;
            clip.representations = {ClipRepresentation{QStringLiteral("public.png"), QByteArray(40'000, 'p'), 1}};
        } else {
            clip.title = text.left(200);
            clip.searchText = text;
            clip.representations = {ClipRepresentation{QStringLiteral("public.utf8-plain-text"), text.toUtf8(), 7}};
        }
        const UpsertOutcome outcome = history.upsert(clip, Date::systemNow(), 0);
        if (n % 40 == 0)
            pinned.append(outcome.item.id);
    }
    for (const qint64 id : pinned)
        history.setPinned(true, id);
}

// Filling goes through the store's own upsert, one transaction a clip, so it is slow: the filled history is made
// once in a folder kept between runs and copied for each use.
QString filledHistory(qint64 items) {
    const QString folder = QDir::temp().filePath(QStringLiteral("vimo-bench-settings-%1").arg(items));
    if (QFile::exists(folder + QStringLiteral("/.filled")))
        return folder;
    QDir(folder).removeRecursively();
    std::printf("filling a history of %lld clips in %s (once)\n", static_cast<long long>(items), qPrintable(folder));
    {
        PlainVault vault;
        SystemDateProvider dates;
        HistoryStore history(folder, vault, dates);
        fill(history, items, 0);
    }
    QFile marker(folder + QStringLiteral("/.filled"));
    marker.open(QIODevice::WriteOnly);
    return folder;
}

QString copyOf(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files | QDir::Hidden))
        QFile::copy(f.filePath(), QDir(to).filePath(f.fileName()));
    return to;
}

template <typename F> QList<double> timeRuns(int runs, F&& body) {
    QList<double> out;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        body();
        out.append(t.nsecsElapsed() / 1e6);
    }
    return out;
}

void report(const char* what, const QList<double>& runs) {
    std::printf("%-44s %8.2f %8.2f %8.2f\n", what, percentile(runs, 0.5), percentile(runs, 0.95),
                *std::max_element(runs.begin(), runs.end()));
}

// One typed character, as the keyboard sends it.
void typeKey(QWidget* field, QChar c) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &press);
    QCoreApplication::sendEvent(field, &release);
}

// Runs the event loop for `ms` milliseconds of real time.
void spin(double ms) {
    QElapsedTimer t;
    t.start();
    while (t.nsecsElapsed() / 1e6 < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// 40 keystrokes into the custom separator field `gapMs` apart; each store change is one preparation.
void separatorTyping(SettingsStore& store, const SettingsDependencies& deps, double interval, double gapMs) {
    constexpr int kKeys = 40;
    store.update([](VimoSettings& s) { s.mergeSeparator = MergeSeparator::custom(QString()); });
    PasteSettingsModel model(store, *deps.appList, *deps.appInstalls, SystemClock::shared(), interval);
    PasteSettingsView pane(model, nullptr);
    pane.show();
    spin(20);
    int preparations = 0;
    QList<double> stamps;
    QElapsedTimer t;
    const auto connection = QObject::connect(&store, &SettingsStore::changed, [&] {
        ++preparations;
        stamps.append(t.nsecsElapsed() / 1e6);
    });
    t.start();
    for (int i = 0; i < kKeys; ++i) {
        typeKey(pane.customSeparatorField(), QChar(u'a' + i % 26));
        spin(gapMs);
    }
    spin(150); // the last coalesced write
    QObject::disconnect(connection);
    int worst = 0; // the most preparations in any 100 ms
    for (qsizetype i = 0; i < stamps.size(); ++i) {
        int n = 0;
        for (qsizetype j = i; j < stamps.size() && stamps[j] - stamps[i] < 100; ++j)
            ++n;
        worst = std::max(worst, n);
    }
    const bool complete = store.snapshot().mergeSeparator.customText.size() == kKeys;
    std::printf("%-11s %6.0f %8d %10.2f %14d %9s\n", interval > 0 ? "coalesced" : "every key", gapMs, preparations,
                double(preparations) / kKeys, worst, complete ? "yes" : "NO");
}

// Keystrokes into the rule editor sheet's fields, each timed until the sheet has drawn its new preview.
void tryItTyping(SettingsStore& store, AppListing& apps) {
    CleanupSettingsModel model(store, apps);
    CleanupSettingsView pane(model, nullptr);
    pane.show();
    model.beginAdd();
    RuleEditorSheet* sheet = pane.sheet();
    RuleEditorModel& editor = *model.editor();
    spin(50);
    QString sample;
    while (sample.size() < 1024)
        sample += QStringLiteral(
            "[10:42] ana@example.com wrote: see https://example.org/x?utm_source=mail and call 555-0100. ");
    sample.truncate(1023);
    editor.setPattern(QStringLiteral("(\\w+)@(\\w+)\\.com"));
    editor.setReplacement(QStringLiteral("$1 at $2"));
    editor.setSample(sample);
    auto* field = sheet->findChild<QLineEdit*>(QStringLiteral("settings.cleanup.rule.sample"));
    field->setFocus();
    spin(50);
    auto keystroke = [&](QWidget* target, QChar c) {
        QElapsedTimer t;
        t.start();
        typeKey(target, c);
        sheet->repaint(); // drawn now, as the next frame would
        return t.nsecsElapsed() / 1e6;
    };
    QList<double> runs;
    for (int i = 0; i < 100; ++i) {
        field->setText(sample); // back to 1,023 characters, the cursor at the end
        runs.append(keystroke(field, QChar(u'x')));
    }
    std::printf("\nrule editor, one keystroke in a 1 KB try-it sample to the drawn preview, ms: median %.2f  p95 "
                "%.2f  max %.2f\n",
                percentile(runs, 0.5), percentile(runs, 0.95), *std::max_element(runs.begin(), runs.end()));

    // "(a+)" becomes "(a+)+$" with the "$" typed last; the sample cannot match, so the search backtracks.
    QString as(1023, u'a');
    editor.setSample(as + QStringLiteral("!"));
    auto* find = sheet->findChild<QLineEdit*>(QStringLiteral("settings.cleanup.rule.find"));
    QList<double> catastrophic;
    for (int i = 0; i < 10; ++i) {
        find->setText(QStringLiteral("(a+)+"));
        editor.setPattern(find->text());
        catastrophic.append(keystroke(find, QChar(u'$')));
    }
    const bool timedOut = editor.preview().kind == RuleEditorModel::Preview::Kind::timedOut;
    std::printf("catastrophic pattern (a+)+$ on 1 KB, keystroke to the drawn answer, ms: median %.1f  max %.1f  "
                "(budget 100 + 20); preview says it took too long: %s\n",
                percentile(catastrophic, 0.5), *std::max_element(catastrophic.begin(), catastrophic.end()),
                timedOut ? "yes" : "NO");
    model.cancelEditor();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    Belor::registerFonts();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    SettingsStore store(std::make_shared<FileUserDefaults>());
    LaunchAtLogin login;
    StubUpdaterService updater;
    const qint64 items =
        qEnvironmentVariableIsSet("VIMO_BENCH_ITEMS") ? qEnvironmentVariableIntValue("VIMO_BENCH_ITEMS") : 10'000;
    const QString filled = filledHistory(items);
    PlainVault vault;
    SystemDateProvider dates;
    HistoryStore history(copyOf(filled, home.filePath(QStringLiteral("history"))), vault, dates);
    AccessibilityPermission accessibility;
    SystemPasteboardPrivacy pasteboard;
    KVMDetector kvm([] { return SystemProcessLister::runningProcesses(); });
    QuietRouter router;
    SettingsDependencies deps;
    deps.settings = &store;
    deps.loginItem = &login;
    deps.updater = &updater;
    deps.history = &history;
    deps.accessibility = &accessibility;
    deps.pasteboardPrivacy = &pasteboard;
    deps.kvm = &kvm;
    deps.router = &router;
    AppListProvider apps;
    WorkspaceAppInstallChecker installs;
    deps.appList = &apps;
    deps.appInstalls = &installs;
    deps.makeHotkeyStore = [] { return std::make_shared<DefaultHotkey>(); };

    std::printf("settings window, open to first paint of the pane (%s), %d warm runs per section, ms\n",
                qPrintable(QGuiApplication::platformName()), kRuns);
    std::printf("first opening of the process (General): %.1f\n", openOnce(deps, SettingsSection::general));
    std::printf("%-10s %8s %8s %8s\n", "section", "median", "p95", "max");
    for (SettingsSection section : allSettingsSections()) {
        QList<double> runs;
        for (int i = 0; i < kRuns; ++i)
            runs.append(openOnce(deps, section));
        std::printf("%-10s %8.2f %8.2f %8.2f\n", qPrintable(rawValue(section)), percentile(runs, 0.5),
                    percentile(runs, 0.95), *std::max_element(runs.begin(), runs.end()));
    }

    std::printf("\non the GUI thread, %lld clips in the history, ms%33s %8s %8s\n", static_cast<long long>(items),
                "median", "p95", "max");
    AdvancedSettingsModel advanced(store, accessibility, pasteboard, kvm, router);
    report("one Advanced refresh (three probes)", timeRuns(100, [&] { advanced.refresh(); }));
    report("  of which Accessibility", timeRuns(100, [&] { accessibility.isTrusted(); }));
    report("  of which sharing tools (process list)", timeRuns(100, [&] { kvm.runningKVMApps(); }));
    // A tick's share of the GUI thread: the call, then the delivery of its answer once the pool has listed the
    // processes (the wait for the pool is not counted). With the pane's view, as its ticker runs it.
    auto tickOnGuiThread = [](const std::function<void()>& tick) {
        QElapsedTimer t;
        t.start();
        tick();
        qint64 ns = t.nsecsElapsed();
        QThreadPool::globalInstance()->waitForDone();
        t.restart();
        QCoreApplication::sendPostedEvents();
        ns += t.nsecsElapsed();
        return ns / 1e6;
    };
    QList<double> ticks, paneTicks;
    for (int i = 0; i < 100; ++i)
        ticks.append(tickOnGuiThread([&] { advanced.tick(); }));
    report("one Advanced tick, GUI thread (model)", ticks);
    {
        AdvancedSettingsView view(advanced);
        for (int i = 0; i < 100; ++i)
            paneTicks.append(tickOnGuiThread([&] { QMetaObject::invokeMethod(&view.ticker(), "timeout"); }));
    }
    report("one Advanced tick, GUI thread (with the pane)", paneTicks);
    report("history stats()", timeRuns(100, [&] { history.stats(); }));
    HistorySettingsModel pane(store, history);
    report("History pane reads the statistics", timeRuns(100, [&] { pane.readStats(); }));

    QList<double> clears, stalls;
    for (int run = 1; run <= 3; ++run) {
        {
            HistoryStore copy(copyOf(filled, home.filePath(QStringLiteral("clear%1").arg(run))), vault, dates);
            QElapsedTimer t;
            t.start();
            copy.clearUnpinned();
            clears.append(t.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        // As the pane runs it: the longest single turn of the event loop until the clear is done.
        HistoryStore copy(copyOf(filled, home.filePath(QStringLiteral("pane%1").arg(run))), vault, dates);
        HistorySettingsModel clearing(store, copy);
        bool done = false;
        QObject::connect(&clearing, &HistorySettingsModel::clearFinished, &clearing, [&] { done = true; });
        double longest = 0;
        QElapsedTimer turn;
        turn.start();
        clearing.clearHistory();
        while (!done) {
            longest = std::max(longest, turn.nsecsElapsed() / 1e6);
            turn.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
        stalls.append(longest);
    }
    report("clearUnpinned() itself (3 runs)", clears);
    report("longest GUI turn while the pane clears", stalls);
    std::printf("\ncustom separator, 40 keystrokes; each store change makes capture prepare the clipboard again\n");
    std::printf("%-11s %6s %8s %10s %14s %9s\n", "writes", "gap ms", "writes", "per key", "most in 100ms", "last kept");
    for (const double gap : {120.0, 60.0, 30.0})
        for (const double interval : {0.0, PasteSettingsModel::kCustomWriteInterval})
            separatorTyping(store, deps, interval, gap);

    tryItTyping(store, apps);
    return 0;
}
