// The panel's view model over a real history, side by side with an empty one and at 10,000 and 100,000 items
// (200 rows, 300-character titles), with the fetch on the thread pool as in the program:
//
//   BM_Reload           reload() until the list, highlights and preview are in place; the store's share apart
//   BM_Sections         the sections alone for the 200 items of a reload, without and with a search
//   BM_TypeCharacter    one typed character until the sections are published; the store's share apart
//   BM_CursorMove       refreshPreview() for a cursor move over texts of 4,000 and 20,000 characters, with the
//                       built-in rules and with five custom rules that each run into the 0.1 s budget
//   BM_OpenTypeClose    1,000 openings with three typed characters and a closing: what the heap and the resident
//                       set grow by
//
// p50/p95 counters are per operation, in milliseconds; gui_thread is the CPU time the GUI thread spent on it. The
// filled histories are kept in $TMPDIR and reused.

#include "Engine/Cleanup/MonotonicTimeProviding.h"
#include "Engine/Cleanup/TextCleaner.h"
#include "Engine/Storage/HistoryStore.h"
#include "Engine/Storage/ThumbnailCache.h"
#include "Protocols/AppServices.h"
#include "Protocols/FrontmostAppProviding.h"
#include "Protocols/PastePreparing.h"
#include "Protocols/SettingsReading.h"
#include "Protocols/Vaulting.h"
#include "TimingReport.h"
#include "Views/Panel/Logic/PanelSectionBuilder.h"
#include "Views/Panel/Logic/PanelViewModel.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QUuid>
#include <atomic>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <time.h>

using namespace vimo;
using vimo::bench::percentile;

namespace {

// Frames the plain bytes with 12 constant bytes in front and 16 behind, and open() cuts the same
// 28 off again: 5 plain bytes become 33, and mid(12, 33 - 28) gives the 5 back. The two lengths
// must change together, and open() expects what seal() made. With so little work here, the store's
// times hold next to no vault cost.
class BenchVault final : public Vaulting {
public:
    QByteArray seal(const QByteArray& plain) override { return QByteArray(12, '\1') + plain + QByteArray(16, '\2'); }
    QByteArray open(const QByteArray& sealed) override { return sealed.mid(12, sealed.size() - 28); }
};

// The history store with the time spent in items() counted, so the store's share of a reload can be told apart.
class TimedStore final : public HistoryStoring {
public:
    explicit TimedStore(HistoryStoring& inner) : inner_(inner) {}
    // Atomic because items() adds to it on a pool thread while the benchmark resets and reads it
    // on the GUI thread.
    std::atomic<qint64> itemsNanoseconds{0};

    // The one call that is timed; the others pass straight through. The time is added, not
    // assigned, so several queries within one operation sum up until the benchmark sets the
    // counter back to 0.
    QList<ClipItem> items(const SearchQuery& query, int limit) override {
        QElapsedTimer t;
        t.start();
        QList<ClipItem> result = inner_.items(query, limit);
        itemsNanoseconds += t.nsecsElapsed();
        return result;
    }
    QList<ClipRepresentation> representations(qint64 id) override { return inner_.representations(id); }
    UpsertOutcome upsert(const NewClip& c, Date now, double echo) override { return inner_.upsert(c, now, echo); }
    void setPinned(bool pinned, qint64 id) override { inner_.setPinned(pinned, id); }
    void deleteItems(const QList<qint64>& ids) override { inner_.deleteItems(ids); }
    int clearUnpinned() override { return inner_.clearUnpinned(); }
    void markSensitive(qint64 id, const QList<QString>& k, std::optional<Date> e) override {
        inner_.markSensitive(id, k, e);
    }
    void markNotSecret(qint64 id) override { inner_.markNotSecret(id); }
    bool isAllowlisted(const QString& h) override { return inner_.isAllowlisted(h); }
    int allowlistCount() override { return inner_.allowlistCount(); }
    int resetAllowlist() override { return inner_.resetAllowlist(); }
    int purgeExpired(Date now) override { return inner_.purgeExpired(now); }
    std::optional<Date> nextExpiry() override { return inner_.nextExpiry(); }
    int enforceRetention(qint64 n, std::optional<double> age, qint64 bytes, Date now) override {
        return inner_.enforceRetention(n, age, bytes, now);
    }
    HistoryStats stats() override { return inner_.stats(); }
    QList<ClipItem> imagesNeedingOCR(int limit) override { return inner_.imagesNeedingOCR(limit); }
    void setOCRText(const QString& text, qint64 id) override { inner_.setOCRText(text, id); }

private:
    // Not owned: the wrapped store has to outlive this object.
    HistoryStoring& inner_;
};

// Panel writes `value` before it builds the view model; snapshot() hands out a copy, so a caller's
// settings do not change under it.
class Settings final : public SettingsReading {
public:
    VimoSettings value;
    VimoSettings snapshot() const override { return value; }
};

// The panel pastes nothing here; the preview builder only holds the preparer.
class NoPaster final : public PanelPasting {
public:
    // Runs `done` before returning, so a caller must be ready for its answer during the call
    // itself.
    void paste(const ClipItem&, PasteMode, std::function<void(PasteOutcome)> done) override {
        done(PasteOutcome::nothingPasted());
    }
    PasteOutcome copyOnly(const ClipItem&) override { return PasteOutcome::nothingPasted(); }
    void pasteMultiple(const QList<ClipItem>&, MultiPasteMode, std::function<void(PasteOutcome)> done) override {
        done(PasteOutcome::nothingPasted());
    }
    void endStack() override {}
    std::optional<PasteStackProgress> stackProgress() const override { return std::nullopt; }
    // Answers once, at once, with "no stack", and returns an empty connection: there is no later
    // signal to hear and nothing to disconnect.
    QMetaObject::Connection subscribeStackProgress(QObject*, StackProgressReceiver receiver) override {
        receiver(std::nullopt);
        return {};
    }
};

class NoPreparer final : public PastePreparing {
public:
    // Hands the representations on unchanged, whatever the mode and context, so preparing adds
    // only the copy to a measured preview.
    PreparedPaste prepare(const ClipItem&, const QList<ClipRepresentation>& reps, PasteMode,
                          const PasteContext&) const override {
        return PreparedPaste{reps, false, 0, false};
    }
    PreparedPaste prepareMerged(const QList<ItemWithRepresentations>&, MultiPasteMode,
                                const PasteContext&) const override {
        return {};
    }
};

class NoFrontmost final : public FrontmostAppProviding {
public:
    std::optional<AppRef> frontmostApp() const override { return std::nullopt; }
    QList<AppRef> recentlyFrontmost(double) const override { return {}; }
};

class NoRouter final : public AppRouting {
public:
    void openSettings(std::optional<SettingsSection>) override {}
    void openOnboarding() override {}
    void openPasteboardPrivacySettings() override {}
    void requestAccessibility() override {}
};

const char* const kWords[] = {"invoice", "meeting", "project", "release",  "update",  "please",  "review",
                              "deploy",  "server",  "client",  "config",   "error",   "warning", "function",
                              "return",  "value",   "string",  "table",    "select",  "address", "tomorrow",
                              "budget",  "report",  "quarter", "customer", "account", "payment", "branch",
                              "commit",  "merge",   "request", "ticket",   "design",  "layout",  "window",
                              "screen",  "capture", "history", "search",   "filter",  "holiday", "flight"};
// Taken from the array, so a word added above is picked up by the modulo in sentence() and by the
// typing benchmarks without another edit.
constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);

// Appends random words, about one in seven with a number from 0 to 9999 attached, until the text
// is long enough, then cuts it to exactly `length`; the last word may therefore be a fragment. The
// result depends only on the generator's state, and each call moves that state on, which history()
// relies on to get the same texts again.
QString sentence(std::mt19937_64& rng, qsizetype length) {
    QString s;
    while (s.size() < length) {
        if (!s.isEmpty())
            s += QLatin1Char(' ');
        s += QString::fromLatin1(kWords[rng() % kWordCount]);
        if (rng() % 7 == 0)
            s += QString::number(rng() % 10000);
    }
    return s.left(length);
}

// `n` goes into the hash but not into the text, so two clips with equal text and different `n`
// still have different content hashes. The title is the first 300 characters, while the search
// text and the representation keep the whole of it.
NewClip textClip(const QString& text, qint64 n, const QString& bundleID = QStringLiteral("org.example.editor")) {
    NewClip clip;
    clip.kind = ClipKind::text;
    clip.title = text.left(300);
    clip.searchText = text;
    clip.sourceBundleID = bundleID;
    clip.sourceAppName = QStringLiteral("Editor");
    clip.representations = {ClipRepresentation{QStringLiteral("public.utf8-plain-text"), text.toUtf8(), 7}};
    clip.contentHash = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(n) + text.toUtf8(), QCryptographicHash::Sha256).toHex());
    return clip;
}

// One history per size, filled once and kept in the temporary folder.
HistoryStore& history(int itemCount) {
    // The vault and the date provider are declared before the map because function statics are
    // destroyed in reverse order: the stores that were given them go first.
    static BenchVault vault;
    static SystemDateProvider dates;
    static std::map<int, std::unique_ptr<HistoryStore>> stores;
    // The first call for a size puts an empty pointer into the map; the reference then lets the
    // new store be assigned in place, and later calls return it at once.
    auto& store = stores[itemCount];
    if (store)
        return *store;
    const QString folder = QDir::tempPath() + QStringLiteral("/vimo-bench-panel-%1").arg(itemCount);
    store = std::make_unique<HistoryStore>(folder, vault, dates);
    store->waitForSearchIndex();
    const qint64 existing = store->stats().itemCount;
    // Also completes a history whose filling was cut short. A size of 0 skips the block and leaves
    // an empty store.
    if (existing < itemCount) {
        // The fixed seed makes text number n the same in every run.
        std::mt19937_64 rng(20261221);
        // Starts 100 days back and gives each item one second more than the last, so a higher n is
        // newer. Even 100,000 items span little more than a day, which keeps all the dates in the
        // past.
        const double base = Date::systemNow().secondsSince1970 - 86400.0 * 100;
        for (qint64 n = 0; n < itemCount; ++n) {
            // Drawn for skipped items too, to keep the generator in step: with 4,000 of 10,000
            // items stored, the first 4,000 sentences are made and dropped, and item 4,000 gets
            // the text it would have had in an uninterrupted fill.
            const QString text = sentence(rng, 300);
            if (n >= existing)
                store->upsert(textClip(text, n), Date{base + double(n)}, 0);
        }
        // Pins five items spread over the first 200, at positions 0, 13, 26, 39 and 52, so that a
        // reload has pinned rows to deal with. The size test ends the loop early in a shorter
        // list: 30 items get three pins.
        const QList<ClipItem> recent = store->items(SearchQuery{}, 200);
        for (int i = 0; i < 5 && i * 13 < recent.size(); ++i)
            store->setPinned(true, recent[i * 13].id);
    }
    return *store;
}

// CPU time of the calling thread: what a reload costs the GUI thread, waits for the worker left out.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void report(benchmark::State& state, const char* name, const std::vector<double>& ms) {
    state.counters[std::string(name) + "_p50_ms"] = percentile(ms, 0.5);
    state.counters[std::string(name) + "_p95_ms"] = percentile(ms, 0.95);
}

// The view model over one history, as the program builds it.
struct Panel {
    // The view model is built from the members above it, so it stays last: members are destroyed
    // in reverse order, and `vm` has to go before what it was given.
    TimedStore store;
    NoPaster paster;
    Settings settings;
    TextCleaner cleaner;
    NoPreparer preparer;
    NoFrontmost frontmost;
    NoRouter router;
    SystemDateProvider dates;
    ThumbnailCache thumbnails{16'777'216};
    std::unique_ptr<PanelViewModel> vm;

    explicit Panel(HistoryStoring& history, QList<CleanupRule> rules = {})
        : store(history), cleaner(TrackingParameterStripper{},
                                  CustomRuleApplier{RegexBudget(std::make_shared<SystemMonotonicTime>(), 0.1)},
                                  RegexBudget(std::make_shared<SystemMonotonicTime>(), 0.1)) {
        // The rules travel through the settings, not through the cleaner, and have to be in place
        // before the view model is built and can take a snapshot.
        settings.value.customCleanupRules = std::move(rules);
        vm = std::make_unique<PanelViewModel>(
            store, paster, settings, cleaner, preparer, frontmost, router, [] { return PanelStatus{}; }, dates,
            thumbnails, QTimeZone::utc());
        // An empty start: this only waits out a fetch that building the view model may have begun,
        // so that none runs into the first measurement.
        waitFor([] {});
        vm->setPanelOpen(true);
    }
    // Runs `start`, then the event loop until the newest fetch has been applied.
    void waitFor(const std::function<void()>& start) {
        // If `start` leaves no fetch running, the loop is skipped and this returns at once. It has
        // to run on the GUI thread, whose event loop delivers the answer.
        start();
        while (vm->isFetching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // blocks until the answer is posted
    }
};

int itemsArg(const benchmark::State& state) {
    return int(state.range(0));
}

void BM_Reload(benchmark::State& state) {
    Panel panel(history(itemsArg(state)));
    // The search is set once, before the timing, so each measured reload repeats the same query.
    if (state.range(1) == 1)
        panel.waitFor([&] { panel.vm->setQuery(QStringLiteral("report")); });
    std::vector<double> total, store, gui;
    for (auto _ : state) {
        // No fetch is running at this point, since waitFor() has returned, so no pool thread can
        // add to the counter between the reset and the reload.
        panel.store.itemsNanoseconds = 0;
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        panel.waitFor([&] { panel.vm->reload(); });
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // Can be well below the wall time: while the thread sleeps in the event loop, the clock
        // runs on but its CPU time does not.
        gui.push_back(threadCpuMs() - cpu);
        // The library takes seconds: a reload of 12 ms is passed as 0.012.
        state.SetIterationTime(ms / 1000);
        total.push_back(ms);
        store.push_back(double(panel.store.itemsNanoseconds) / 1e6);
    }
    state.counters["rows"] = double(panel.vm->rows().size());
    report(state, "reload", total);
    report(state, "store", store);
    report(state, "gui_thread", gui);
}
// Six runs, three sizes with and without the search. The fixed count gives every percentile 200
// samples, however fast a reload is.
BENCHMARK(BM_Reload)
    ->ArgNames({"items", "search"})
    ->ArgsProduct({{0, 10'000, 100'000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

// Types the words of kWords letter by letter, one letter per iteration. With "invoice", iterations
// 1 to 7 set "i", "in" and so on to the whole word; iteration 8 finds typed == 7, clears the
// field, moves to "meeting" and sets "m".
void BM_TypeCharacter(benchmark::State& state) {
    Panel panel(history(itemsArg(state)));
    std::vector<double> total, store, model, gui;
    int word = 0;
    qsizetype typed = 0;
    bool published = false;
    qint64 publishedAt = 0;
    QElapsedTimer clock;
    // Runs through the whole benchmark, so that the start of a character and the publication noted
    // by the handler are read from the same clock.
    clock.start();
    // Overwrites the time at each signal: if the sections change more than once for a character,
    // the last change before the wait ends counts.
    QObject::connect(panel.vm.get(), &PanelViewModel::sectionsChanged, [&] {
        published = true;
        publishedAt = clock.nsecsElapsed();
    });
    for (auto _ : state) {
        const QString w = QString::fromLatin1(kWords[word % kWordCount]);
        if (typed == w.size()) { // the word is done: clear the field (not measured) and start the next one
            panel.waitFor([&] { panel.vm->setQuery(QString()); });
            typed = 0;
            ++word;
        }
        const QString text = QString::fromLatin1(kWords[word % kWordCount]).left(++typed);
        // Both resets come after the clearing above, so neither its store time nor its sections
        // signal is taken for the typed character's.
        panel.store.itemsNanoseconds = 0;
        published = false;
        const qint64 start = clock.nsecsElapsed();
        const double cpu = threadCpuMs();
        panel.vm->setQuery(text);
        // Needs both conditions. The sections may be published while a fetch is still running, and
        // leaving then would let that fetch reach into the next character's numbers; a finished
        // fetch alone does not prove that publishedAt was set.
        while (!published || panel.vm->isFetching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // blocks until the answer is posted
        gui.push_back(threadCpuMs() - cpu);
        // Ends at the publication, not at the end of the wait. The GUI thread's CPU time above
        // covers the whole wait, so it can include work done after the sections were out.
        const double ms = double(publishedAt - start) / 1e6;
        const double storeMs = double(panel.store.itemsNanoseconds) / 1e6;
        state.SetIterationTime(ms / 1000);
        total.push_back(ms);
        store.push_back(storeMs);
        // What the store did not use: the view model's own work plus the trips to the pool and
        // back. For 9 ms in total and 6 ms in the store it is 3 ms.
        model.push_back(ms - storeMs);
    }
    report(state, "typed", total);
    report(state, "store", store);
    report(state, "without_store", model);
    report(state, "gui_thread", gui);
}
BENCHMARK(BM_TypeCharacter)
    ->ArgNames({"items"})
    ->Args({0})
    ->Args({10'000})
    ->Args({100'000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

// The sections alone (rows, text rules, highlights) for the 200 items a search fetched: the part of a reload that
// is neither the store nor the preview.
void BM_Sections(benchmark::State& state) {
    const SearchQuery query{state.range(1) == 1 ? QStringLiteral("report") : QString(), std::nullopt, std::nullopt};
    // Fetched once, outside the loop and straight from the store, so the times below hold neither
    // a query nor an event loop.
    const QList<ClipItem> items = history(itemsArg(state)).items(query, PanelViewModel::kFetchLimit);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(PanelSectionBuilder::build(items, query));
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    report(state, "sections", times);
}
BENCHMARK(BM_Sections)
    ->ArgNames({"items", "search"})
    ->ArgsProduct({{10'000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

// Chat text from the chat application, with links carrying tracking parameters: every built-in rule has work.
QString chatText(qsizetype characters) {
    // The first number runs from 10 to 59 and so stays two digits wide as a minute, while the
    // second is the block's own index and makes every link different. The cut at `characters` may
    // fall inside a line or a link.
    QString out;
    for (int i = 0; out.size() < characters; ++i)
        out += QStringLiteral("Ann Lee  [9:%1 AM]\nDid you see https://example.com/post/%2?utm_source=chat&id=%2 "
                              "yet?\nBob [10:%1]Yes, and the follow-up too.\n")
                   .arg(i % 50 + 10)
                   .arg(i);
    return out.left(characters);
}

// Five rules whose patterns backtrack without end over a run of one letter: each stops at its budget.
QList<CleanupRule> runawayRules() {
    // Each pattern ends in "c" and can divide a run of "a" in many ways: (a+)+ takes "aaa" as 3,
    // 2+1, 1+2 or 1+1+1, and every further letter doubles the number. The text must hold no "c",
    // or a rule could match and finish early.
    QList<CleanupRule> rules;
    for (const char* pattern : {"(a+)+c", "(a|aa)+c", "(a*)*c", "(a|a?)+c", "(aa|a)+c"}) {
        CleanupRule r;
        r.id = QUuid::createUuid();
        r.name = QString::fromLatin1(pattern);
        r.matchKind = CleanupRule::MatchKind::regex;
        r.pattern = QString::fromLatin1(pattern);
        rules.append(r);
    }
    return rules;
}

void BM_CursorMove(benchmark::State& state) {
    const qsizetype characters = qsizetype(state.range(0));
    const bool runaway = state.range(1) == 1;
    BenchVault vault;
    SystemDateProvider dates;
    // A new folder for each run, since the text depends on the arguments and a kept history would
    // mix them.
    const QString folder =
        QDir::tempPath() +
        QStringLiteral("/vimo-bench-panel-preview-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    {
        HistoryStore preview(folder, vault, dates);
        const QString slack = QStringLiteral("com.tinyspeck.slackmacgap");
        for (int n = 0; n < 2; ++n) {
            // Two clips, so that each move lands on the other one. The runaway text is a run of
            // "a" closed by a digit, with no "c" for the rules to find.
            const QString text = runaway ? QString(characters - 1, u'a') + QChar(u'0' + n) : chatText(characters);
            // The index is appended because chatText() returns the same text for both; each clip
            // ends up one character longer than `characters`.
            preview.upsert(textClip(text + QString::number(n), n, slack), Date{1'750'000'000.0 + n}, 0);
        }
        Panel panel(preview, runaway ? runawayRules() : QList<CleanupRule>{});
        std::vector<double> times;
        bool down = true;
        for (auto _ : state) {
            QElapsedTimer t;
            t.start();
            // There is no waitFor() here: the time ends when handle() returns, so it covers just
            // what a move costs the calling thread.
            panel.vm->handle(PanelIntent::of(down ? PanelIntent::Kind::moveDown : PanelIntent::Kind::moveUp));
            const double ms = double(t.nsecsElapsed()) / 1e6;
            state.SetIterationTime(ms / 1000);
            times.push_back(ms);
            // Alternates down and up, which keeps the cursor between the two rows instead of
            // pushing against the end of the list.
            down = !down;
        }
        report(state, "move", times);
        // 1 if the last preview shown was a cleaned one, otherwise 0, to tell whether the times
        // include a cleaning result. The preview is tested first because there may be none.
        state.counters["cleaned"] =
            panel.vm->preview() && std::holds_alternative<PanelCleanedPreview>(panel.vm->preview()->content);
    }
    // Comes after the inner scope, whose end has destroyed the panel and then the store, so no
    // open store is left in the folder.
    QDir(folder).removeRecursively();
}
BENCHMARK(BM_CursorMove)
    ->ArgNames({"chars", "runaway"})
    ->Args({4'000, 0})
    ->Args({20'000, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);
// Only six moves: five rules that each use up 0.1 s make a move take about half a second. The
// percentiles rest on six samples here, so p95 is close to the slowest move.
BENCHMARK(BM_CursorMove)
    ->ArgNames({"chars", "runaway"})
    ->Args({4'000, 1})
    ->Args({20'000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

// Reads the VmRSS line, which gives kB: "VmRSS: 20480 kB" loses its six-character label, is
// trimmed and split at the space, and 20480 / 1024 gives 20 MiB. Returns -1 if the file can't be
// opened or has no such line.
double residentMiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Bytes handed out by malloc and not yet freed. Blocks large enough for malloc to map on their own
// are not in this figure; they show in the resident set.
double heapMiB() {
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

void BM_OpenTypeClose(benchmark::State& state) {
    Panel panel(history(itemsArg(state)));
    // One session as a user has it: open, reload, three characters, close. Each step waits for its
    // fetch, so none is overtaken by the next and all the work is done in full. Every word has at
    // least five letters, so the three prefixes always differ.
    auto cycle = [&](int i) {
        panel.vm->setPanelOpen(true);
        panel.waitFor([&] {
            panel.vm->resetSession();
            panel.vm->setStatus(PanelStatus{});
            panel.vm->reload();
        });
        const QString w = QString::fromLatin1(kWords[i % kWordCount]);
        for (int n = 1; n <= 3; ++n)
            panel.waitFor([&] { panel.vm->setQuery(w.left(n)); });
        panel.vm->setPanelOpen(false);
        panel.waitFor([&] { panel.vm->resetSession(); });
    };
    // 50 rounds also take each of the 42 words once, so the searches of the measured part are not
    // new.
    for (int i = 0; i < 50; ++i) // caches and pools reach their working size first
        cycle(i);
    // Gives free heap pages back to the system before both readings; otherwise the resident set
    // would also count memory that is free but still held by malloc.
    malloc_trim(0);
    const double heapBefore = heapMiB();
    const double rssBefore = residentMiB();
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            cycle(i);
    malloc_trim(0);
    state.counters["heap_growth_MiB"] = heapMiB() - heapBefore;
    state.counters["rss_growth_MiB"] = residentMiB() - rssBefore;
}
// One iteration, because the growth is taken over the whole loop: a second would report the growth
// of 2,000 openings. The time shown is that of 1,000 sessions.
BENCHMARK(BM_OpenTypeClose)->ArgNames({"items"})->Args({0})->Args({10'000})->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Has to exist before a benchmark runs, as waitFor() and the typing loop depend on its event
    // processing.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
