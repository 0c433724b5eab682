// Measures the history store on a realistic 100,000-item history: the list query of the panel for 1-, 2-, 3- and
// 12-character searches with and without the application and kind filters, and the cost of storing new clips.
//
//   bench_history [folder]     (default: $TMPDIR/vimo-bench-history; the filled history is kept and reused)
//
// Environment: VIMO_BENCH_ITEMS (default 100000), VIMO_BENCH_QUERIES (per row, default 200), VIMO_BENCH_REFERENCE=1
// also times the plain one-statement query for comparison.
#include "Engine/Storage/HistorySearch.h"
#include "Engine/Storage/HistoryStore.h"
#include "TimingReport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <numeric>
#include <random>

using namespace vimo;
using vimo::bench::percentile;

namespace {

// Fills a history store with generated clips, or goes on from what the folder already holds, and
// times list queries, inserts and the purge of deleted text on it. Corpus produces words and text
// from one seeded generator, makeClip turns them into clips, and main stores them and builds query
// rows from titles read back. BenchVault replaces encryption by an XOR with a fixed byte, so the
// figures hold no cipher cost. The timed writes come last because they change the history the
// queries run on; the retention and single-query modes return before them.
class BenchVault final : public Vaulting {
public:
    // Puts 12 bytes before the data and 16 after it and XORs just the middle, so 5 bytes become
    // 33, with positions 12 to 16 changed. `open` depends on these sizes: it takes off the 28
    // bytes and repeats the XOR.
    QByteArray seal(const QByteArray& plain) override {
        QByteArray out = QByteArray(12, '\x01') + plain + QByteArray(16, '\x02');
        for (qsizetype i = 12; i < out.size() - 16; ++i)
            out[i] = char(out[i] ^ 0x5a);
        return out;
    }
    QByteArray open(const QByteArray& sealed) override {
        QByteArray out = sealed.mid(12, sealed.size() - 28);
        for (char& c : out)
            c = char(c ^ 0x5a);
        return out;
    }
};

// The order matters: `zipf` favours low indexes, so of these 100 words "the" comes up in about 12%
// of the draws and the last one in under 1%.
const char* const kWords[] = {
    "the",        "and",      "for",       "that",     "with",    "this",     "from",   "have",    "invoice",
    "meeting",    "project",  "release",   "update",   "please",  "review",   "deploy", "server",  "client",
    "config",     "error",    "warning",   "function", "return",  "const",    "value",  "string",  "number",
    "table",      "select",   "where",     "order",    "group",   "address",  "street", "london",  "paris",
    "berlin",     "tomorrow", "today",     "monday",   "friday",  "budget",   "report", "quarter", "customer",
    "account",    "payment",  "password",  "token",    "branch",  "commit",   "merge",  "request", "issue",
    "ticket",     "design",   "layout",    "colour",   "button",  "window",   "screen", "capture", "history",
    "search",     "filter",   "kitchen",   "garden",   "holiday", "flight",   "hotel",  "booking", "reference",
    "document",   "contract", "signature", "delivery", "package", "tracking", "status", "network", "latency",
    "throughput", "database", "index",     "query",    "cursor",  "thread",   "mutex",  "signal",  "event",
    "quokka",     "zephyr",   "xylophone", "jubilant", "vexing",  "quartz",   "fjord",  "sphinx",  "wyvern",
    "glyph"};
constexpr int kWordCount = int(sizeof kWords / sizeof kWords[0]);

// The order sets how common an application is: Slack at index 2 gets about 8% of the clips and
// KeePassXC at index 12 about 3%, which sets the @slack and @KeePass query rows apart.
const char* const kApps[] = {
    "Firefox",  "Terminal", "Slack", "Code",       "Thunderbird", "Text Editor", "Files", "LibreOffice Writer",
    "Chromium", "Notes",    "GIMP",  "Calculator", "KeePassXC",   "Spotify",     "Zoom"};
constexpr int kAppCount = int(sizeof kApps / sizeof kApps[0]);

struct Corpus {
    // The seed is fixed and the text draws share this one generator, so adding, dropping or
    // reordering a draw changes the text that follows it.
    std::mt19937_64 rng{20261221};

    // Raising a uniform draw to the power 2.2 pulls it towards 0: with n = 100, a draw of 0.5
    // becomes 0.217 and gives index 21. The minimum keeps a draw that rounds up to 1 inside the
    // table.
    int zipf(int n) { // small indexes much more often
        std::uniform_real_distribution<double> u(0, 1);
        return std::min(n - 1, int(std::pow(u(rng), 2.2) * n));
    }
    // A vocabulary of some 30,000 words with the long tail of real text: a few very common words, most rare.
    static QString synthetic(quint32 rank) {
        static const char* const syllables[] = {"ka", "ro", "mi", "ten", "sa", "lu", "vor", "pe",  "di",  "an",
                                                "el", "ur", "bi", "zo",  "fa", "ne", "qui", "sto", "gra", "pli",
                                                "ex", "om", "tr", "ch",  "sh", "wy", "jo",  "hu",  "re",  "co"};
        // Seeded from the rank alone, so a rank gives the same word each time and the vocabulary
        // needs no table. The product wraps around in 32 bits, which is well defined for unsigned
        // values.
        std::mt19937 g(rank * 2654435761u + 17);
        QString w;
        for (int i = 0, n = 2 + int(g() % 3); i < n; ++i)
            w += QLatin1String(syllables[g() % 30]);
        return w;
    }
    // Draws 0 to 10 of 20 give a synthetic word, 55%. For the rest a second draw makes 1 in 20 a
    // hex token, about 2% of all words, and about 43% come from kWords.
    QString word() {
        std::uniform_int_distribution<int> pick(0, 19);
        if (pick(rng) < 11) {
            std::uniform_real_distribution<double> u(0, 1);
            // 30000 to a power between 0 and 1 spreads the ranks evenly on a log scale: 0 gives
            // rank 1, 0.5 gives 173 and 0.75 gives 2279, so low ranks repeat often.
            return synthetic(quint32(std::pow(30000.0, u(rng))));
        }
        if (pick(rng) == 0) { // an identifier, a number or a hash-like token
            static const char hex[] = "0123456789abcdef";
            QString t;
            const int len = 6 + int(rng() % 10);
            for (int i = 0; i < len; ++i)
                t += QLatin1Char(hex[rng() % 16]);
            return t;
        }
        return QString::fromLatin1(kWords[zipf(kWordCount)]);
    }
    // Adds whole words until the target length is reached, so the result is never shorter than the
    // target but can pass maxChars by part of the last word: text(1000, 1000) gives 1000
    // characters or a few more.
    QString text(int minChars, int maxChars) {
        std::uniform_int_distribution<int> len(minChars, maxChars);
        const int target = len(rng);
        QString s;
        while (s.size() < target) {
            if (!s.isEmpty())
                s += (rng() % 12 == 0) ? QStringLiteral(".\n") : QStringLiteral(" ");
            QString w = word();
            if (rng() % 9 == 0)
                w[0] = w[0].toUpper();
            s += w;
        }
        return s;
    }
};

// One draw r out of 1000 decides the sort of clip: below 10 an image, 10 to 13 a 64 KB text, 14 to
// 73 a 10 KB text, 74 to 119 a link and the rest a short text. Application and content use further
// draws from the same generator, so a clip depends on those made before it.
NewClip makeClip(Corpus& c, qint64 n) {
    NewClip clip;
    const int r = int(c.rng() % 1000);
    const int app = c.zipf(kAppCount);
    clip.sourceAppName = QString::fromLatin1(kApps[app]);
    clip.sourceBundleID = QStringLiteral("org.example.app%1").arg(app);
    QString text;
    if (r < 10) { // image
        clip.kind = ClipKind::image;
        clip.title = QStringLiteral("Image 1920 \u00d7 1080");
        clip.imageWidth = 1920;
        clip.imageHeight = 1080;
        QByteArray png(20000 + int(c.rng() % 40000), '\0');
        for (qsizetype i = 0; i < png.size(); i += 8)
            png[i] = char(c.rng());
        clip.representations = {ClipRepresentation{QStringLiteral("public.png"), png, 1}};
    } else {
        if (r < 14)
            text = c.text(50000, 65536); // a few 64 KB texts
        else if (r < 74)
            text = c.text(8000, 12000); // some 10 KB texts
        else if (r < 120)
            text = QStringLiteral("https://example.org/%1/%2?id=%3").arg(c.word(), c.word()).arg(n);
        else
            text = c.text(8, 300); // mostly short texts
        // Outside the link range, an r divisible by 7 gives rich text, long ones included: r = 14
        // is a rich 10 KB text, while r = 77 stays a link.
        clip.kind = r >= 74 && r < 120 ? ClipKind::link : (r % 7 == 0 ? ClipKind::rich : ClipKind::text);
        clip.title = text.left(300).simplified();
        clip.searchText = text;
        clip.representations = {ClipRepresentation{QStringLiteral("public.utf8-plain-text"), text.toUtf8(), 7}};
        if (clip.kind == ClipKind::rich)
            clip.representations.prepend(
                ClipRepresentation{QStringLiteral("public.html"), QStringLiteral("<p>%1</p>").arg(text).toUtf8(), 6});
        if (r >= 990) { // a sensitive one now and then
            clip.isSensitive = true;
            clip.title = HistoryStore::maskedTitle(clip.title);
            clip.searchText.reset();
            clip.secretKinds = {QStringLiteral("password")};
            clip.expiresAt = Date::systemNow().adding(86400.0 * 30);
        }
    }
    // n is hashed in front of the text so that clips with equal text get different hashes; for
    // images, whose text is empty, it is the whole input.
    clip.contentHash = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(n) + text.toUtf8(), QCryptographicHash::Sha256).toHex());
    return clip;
}

struct Row {
    QString label;
    QList<SearchQuery> queries;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int itemCount = qEnvironmentVariableIntValue("VIMO_BENCH_ITEMS") > 0
                              ? qEnvironmentVariableIntValue("VIMO_BENCH_ITEMS")
                              : 100000;
    const int perRow = qEnvironmentVariableIntValue("VIMO_BENCH_QUERIES") > 0
                           ? qEnvironmentVariableIntValue("VIMO_BENCH_QUERIES")
                           : 200;
    const bool withReference = qEnvironmentVariableIntValue("VIMO_BENCH_REFERENCE") == 1;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QDir::tempPath() + QStringLiteral("/vimo-bench-history-v2-%1").arg(itemCount);
    BenchVault vault;
    SystemDateProvider dates;
    QElapsedTimer opened;
    opened.start();
    HistoryStore store(folder, vault, dates);
    const bool indexed = store.waitForSearchIndex();
    {
        const auto f = store.searchIndexFigures();
        std::printf("search index: %s in %.0f ms, %lld items, %lld grams (%lld as bit sets), %.1f MB\n",
                    indexed ? "loaded" : "NOT in use", opened.nsecsElapsed() / 1e6, (long long)f.items,
                    (long long)f.grams, (long long)f.denseGrams, double(f.bytes) / 1e6);
    }

    Corpus corpus;
    // Items are dated 100 s apart from 200 days back, so 100,000 of them span about 116 days and
    // end some 84 days ago, older than clips stored now. Beyond 172,800 items the dates would
    // reach the present.
    const double base = Date::systemNow().secondsSince1970 - 86400.0 * 200;
    const qint64 existing = store.stats().itemCount;
    if (existing < itemCount) {
        std::printf("filling %d items in %s ...\n", itemCount, qPrintable(folder));
        QElapsedTimer t;
        t.start();
        QList<NewClip> older;
        for (qint64 n = 0; n < itemCount; ++n) {
            // On a resumed fill the clips already stored are generated again and dropped, which
            // moves the generator past them, so the new ones don't repeat the draws of clip 0
            // onwards.
            const NewClip clip = makeClip(corpus, n);
            if (n < existing)
                continue;
            store.upsert(clip, Date{base + double(n) * 100.0}, 1.0);
            if (n % 37 == 0 && clip.totalBytes() < 4096)
                older.append(clip);
            if (n % 20 == 19 && !older.isEmpty()) // a re-copy of an older item now and then
                store.upsert(older[qsizetype(corpus.rng() % older.size())], Date{base + double(n) * 100.0 + 1}, 1.0);
            if (n % 5000 == 0)
                std::printf("  %lld (%.0f s)\n", (long long)n, t.elapsed() / 1000.0);
        }
        // Pin a few.
        auto recent = store.items(SearchQuery{}, 400);
        for (int i = 0; i < 20 && i * 17 < recent.size(); ++i)
            store.setPinned(true, recent[i * 17].id);
        std::printf("filled in %.1f s\n", t.elapsed() / 1000.0);
    }
    const HistoryStats s = store.stats();
    std::printf("history: %lld items, %lld images, %lld pinned, %.1f MB of payloads\n", (long long)s.itemCount,
                (long long)s.imageCount, (long long)s.pinnedCount, double(s.totalBytes) / 1e6);

    if (qEnvironmentVariableIntValue("VIMO_BENCH_RETENTION") == 1) {
        // A retention pass over the filled history: once with nothing to remove, once with the item cap at 10,000
        // (the largest the settings allow), on a copy so the filled history stays as it is.
        const double now = base + double(itemCount) * 100.0 + 10;
        QElapsedTimer t;
        t.start();
        // 1,000,000 items is far above the default count, so this times the checks alone. The date
        // passed in is tied to the end of the fill's date range, not to today.
        const int none = store.enforceRetention(1'000'000, std::nullopt, std::numeric_limits<qint64>::max(), Date{now});
        std::printf("retention pass, nothing to remove: %d removed in %.1f ms\n", none, t.nsecsElapsed() / 1e6);
        const QString copy = folder + QStringLiteral("-retention");
        // A copy left by a run that was cut short has to go first: QFile::copy doesn't overwrite
        // an existing file and would keep the old one.
        QDir(copy).removeRecursively();
        QDir().mkpath(copy);
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::copy(folder + '/' + name, copy + '/' + name);
        HistoryStore copied(copy, vault, dates);
        t.restart();
        const int removed =
            copied.enforceRetention(10'000, std::nullopt, std::numeric_limits<qint64>::max(), Date{now});
        std::printf("retention pass, cap 10,000: %d removed in %.1f ms\n", removed, t.nsecsElapsed() / 1e6);
        QDir(copy).removeRecursively();
        return 0;
    }

    if (qEnvironmentVariableIsSet("VIMO_BENCH_ONE")) { // one query over and over, for a profiler
        SearchQuery q{qEnvironmentVariable("VIMO_BENCH_ONE")};
        if (qEnvironmentVariableIsSet("VIMO_BENCH_APP"))
            q.app = qEnvironmentVariable("VIMO_BENCH_APP");
        if (qEnvironmentVariableIsSet("VIMO_BENCH_KIND"))
            q.kind = clipKindFromRawValue(qEnvironmentVariable("VIMO_BENCH_KIND"));
        QList<double> times;
        for (int i = 0; i < perRow; ++i) {
            QElapsedTimer t;
            t.start();
            const auto n = store.items(q, 200).size();
            times.append(double(t.nsecsElapsed()) / 1e6);
            if (i == 0)
                std::printf("%lld rows\n", (long long)n);
        }
        std::printf("p50 %.2f ms, p95 %.2f ms\n", percentile(times, 0.5), percentile(times, 0.95));
        return 0;
    }

    // Queries: substrings of real items (what people search for) and strings that occur rarely or never.
    std::mt19937_64 rng(7);
    const QList<ClipItem> sample = store.items(SearchQuery{}, 5000);
    // Draws items and positions until a piece fits. A title of 20 characters and len 12 allow
    // starts 0 to 7; a piece with a blank at either end shrinks under trimmed() and is drawn
    // again. The loop has no other exit, so the sample must hold an unmasked title longer than
    // len.
    auto substring = [&](int len) -> QString {
        for (;;) {
            const ClipItem& item = sample[rng() % sample.size()];
            const QString t = item.title;
            if (item.isSensitive || t.size() < len + 1)
                continue;
            const QString piece = t.mid(qsizetype(rng() % (t.size() - len)), len);
            if (piece.trimmed().size() == len)
                return piece;
        }
    };
    const QStringList rare1{QStringLiteral("Q"), QStringLiteral("#"), QStringLiteral("\u00e9")};
    const QStringList rare2{QStringLiteral("zq"), QStringLiteral("xj"), QStringLiteral("%_")};
    const QStringList rare3{QStringLiteral("zqx"), QStringLiteral("jjv"), QStringLiteral("wyv")};
    // Every tenth query is a rare one: with three strings, i = 9, 19 and 29 take indexes 0, 1 and
    // 2. An empty list leaves just substrings.
    auto build = [&](int len, const QStringList& rare) {
        QList<SearchQuery> q;
        for (int i = 0; i < perRow; ++i)
            q.append(SearchQuery{i % 10 == 9 && !rare.isEmpty() ? rare[i % rare.size()] : substring(len)});
        return q;
    };
    QList<Row> rows;
    const QList<std::pair<int, QStringList>> lengths{
        {1, rare1}, {2, rare2}, {3, rare3}, {12, {QStringLiteral("no such text")}}};
    for (const auto& [len, rare] : lengths) {
        const QList<SearchQuery> plain = build(len, rare);
        rows.append({QStringLiteral("%1 char").arg(len), plain});
        // The filtered rows reuse the texts of the plain row, so the rows of one length differ by
        // their filters alone.
        QList<SearchQuery> withApp = plain, withKind = plain, withBoth = plain, withRareApp = plain;
        for (int i = 0; i < plain.size(); ++i) {
            withApp[i].app = QStringLiteral("slack");
            // Queries alternate, links for odd i and texts for even i; the label's "text|link" is
            // not one filter for both kinds.
            withKind[i].kind = i % 2 ? ClipKind::link : ClipKind::text;
            withBoth[i].app = QStringLiteral("Code");
            withBoth[i].kind = ClipKind::text;
            withRareApp[i].app = QStringLiteral("KeePass");
        }
        rows.append({QStringLiteral("%1 char @slack").arg(len), withApp});
        rows.append({QStringLiteral("%1 char @KeePass").arg(len), withRareApp});
        rows.append({QStringLiteral("%1 char kind:text|link").arg(len), withKind});
        rows.append({QStringLiteral("%1 char @Code kind:text").arg(len), withBoth});
    }
    rows.append({QStringLiteral("empty text"), QList<SearchQuery>(perRow, SearchQuery{})});
    rows.append(
        {QStringLiteral("empty kind:image"), QList<SearchQuery>(perRow, SearchQuery{QString(), {}, ClipKind::image})});

    // VIMO_BENCH_SQL_PLAN=1 times the SQL plan alone (what items() uses without the in-memory index).
    std::unique_ptr<SqlConnection> sqlPlan;
    if (qEnvironmentVariableIntValue("VIMO_BENCH_SQL_PLAN") == 1) {
        sqlPlan = SqlConnection::open(folder + QStringLiteral("/vimo.sqlite"));
        // SQLite functions belong to the connection they are registered on, so this second
        // connection needs its own before the first query.
        HistorySearch::registerFunctions(*sqlPlan);
    }
    std::printf("\nitems(matching:, limit: 200) in ms%s%s\n", withReference ? "  (reference: one statement)" : "",
                sqlPlan ? "  (SQL plan alone)" : "");
    std::printf("%-28s %8s %8s %8s %10s%s\n", "query", "p50", "p95", "max", "avg rows",
                withReference ? "  ref p50  ref p95" : "");
    for (const Row& row : rows) {
        QList<double> times, refTimes;
        double results = 0;
        for (const SearchQuery& q : row.queries) {
            QElapsedTimer t;
            t.start();
            const auto items = sqlPlan ? HistorySearch::run(*sqlPlan, q, 200, Date::systemNow()) : store.items(q, 200);
            times.append(double(t.nsecsElapsed()) / 1e6);
            results += double(items.size());
            if (withReference) {
                t.restart();
                const auto ref = store.referenceItems(q, 200);
                refTimes.append(double(t.nsecsElapsed()) / 1e6);
                // Compares the order of the rows too, so the same items sorted differently count
                // as a mismatch.
                if (ref != items)
                    std::printf("  MISMATCH for '%s'\n", qPrintable(q.text));
            }
        }
        std::printf("%-28s %8.2f %8.2f %8.2f %10.1f", qPrintable(row.label), percentile(times, 0.5),
                    percentile(times, 0.95), percentile(times, 1.0), results / double(row.queries.size()));
        if (withReference)
            std::printf("  %7.2f  %7.2f", percentile(refTimes, 0.5), percentile(refTimes, 0.95));
        std::printf("\n");
        if (qEnvironmentVariableIntValue("VIMO_BENCH_SLOWEST") > 0) { // the tail, to see what makes it
            QList<qsizetype> byTime(times.size());
            std::iota(byTime.begin(), byTime.end(), 0);
            // Sorts positions and not the times, because position k in `times` is also the query's
            // position in the row. This holds as long as percentile leaves the order of its
            // argument alone.
            std::sort(byTime.begin(), byTime.end(), [&](qsizetype a, qsizetype b) { return times[a] > times[b]; });
            for (qsizetype k = 0;
                 k < std::min<qsizetype>(qEnvironmentVariableIntValue("VIMO_BENCH_SLOWEST"), byTime.size()); ++k)
                std::printf("    %8.2f ms  '%s'\n", times[byTime[k]], qPrintable(row.queries[byTime[k]].text));
        }
        std::fflush(stdout);
    }

    // Storing: distinct content each time, on the full history.
    std::printf("\nupsert in ms\n%-28s %8s %8s\n", "clip", "p50", "p95");
    // Makes the clip before the timer starts, so generating it is not counted. The clips stay in
    // the history: the second kind is stored on top of 20 new ones, the third on top of 40.
    auto timeUpserts = [&](const char* label, auto make) {
        QList<double> times;
        for (int i = 0; i < 20; ++i) {
            const NewClip clip = make(i);
            QElapsedTimer t;
            t.start();
            store.upsert(clip, Date::systemNow(), 1.0);
            times.append(double(t.nsecsElapsed()) / 1e6);
        }
        std::printf("%-28s %8.2f %8.2f\n", label, percentile(times, 0.5), percentile(times, 0.95));
    };
    // The start time in milliseconds keeps content hashes apart from those of earlier runs on the
    // same folder; the kind letter and i keep them apart within a run.
    const qint64 salt = QDateTime::currentMSecsSinceEpoch();
    auto unique = [&](const char* kind, int i) {
        return QStringLiteral("%1-%2-%3").arg(QLatin1String(kind)).arg(salt).arg(i);
    };
    timeUpserts("1 KB text", [&](int i) {
        NewClip c;
        // The label goes in front so that the text itself is distinct, not just the hash. With it
        // the text can pass 1,024 bytes, which is why the payload is cut while searchText keeps
        // the whole.
        const QString text = unique("t", i) + corpus.text(1000, 1000);
        c.contentHash = unique("t", i);
        c.title = text.left(300);
        c.searchText = text;
        c.representations = {ClipRepresentation{QStringLiteral("public.utf8-plain-text"), text.toUtf8().left(1024), 7}};
        return c;
    });
    timeUpserts("200 KB rich text", [&](int i) {
        NewClip c;
        const QString text = unique("r", i) + corpus.text(40000, 40000);
        c.contentHash = unique("r", i);
        c.kind = ClipKind::rich;
        c.title = text.left(300);
        c.searchText = text;
        QByteArray rtf = "{\\rtf1\\ansi " + text.toUtf8();
        // Doubles the data and then tops it up: about 40,030 bytes grow to 80,060, then 160,120,
        // and the last pass adds the missing 44,680 to reach exactly 204,800.
        while (rtf.size() < 200 * 1024)
            rtf += rtf.left(200 * 1024 - rtf.size());
        c.representations = {ClipRepresentation{QStringLiteral("public.rtf"), rtf, 5},
                             ClipRepresentation{QStringLiteral("public.utf8-plain-text"), text.toUtf8(), 7}};
        return c;
    });
    timeUpserts("5 MB image", [&](int i) {
        NewClip c;
        c.contentHash = unique("i", i);
        c.kind = ClipKind::image;
        c.title = QStringLiteral("Image 4000 \u00d7 3000");
        QByteArray png(5 * 1024 * 1024, '\0');
        for (qsizetype k = 0; k < png.size(); k += 64)
            png[k] = char(rng());
        // Writes the hash string over the first bytes, as many out as in, so the image is distinct
        // and stays at 5 MiB.
        png.replace(0, c.contentHash.size(), c.contentHash.toLatin1());
        c.representations = {ClipRepresentation{QStringLiteral("public.png"), png, 1}};
        return c;
    });

    // Purging deleted text: delete 50 items, then merge the full-text index in steps.
    {
        const auto victims = store.items(SearchQuery{QStringLiteral("invoice")}, 50);
        QList<qint64> ids;
        for (const auto& v : victims)
            if (!v.isPinned)
                ids.append(v.id);
        store.deleteItems(ids);
        QList<double> steps;
        double total = 0;
        // Gives purgeDeletedText the real time but no waiting: `sleep` returns at once and
        // `schedule` drops its callback, so pauses asked of this clock add nothing to the times.
        class WallClock final : public Clock {
        public:
            double now() const override { return double(timer.nsecsElapsed()) / 1e9; }
            TimerHandle schedule(double, QObject*, std::function<void()>) override { return {}; }
            void sleep(double) override {}
            QElapsedTimer timer;
        } wall;
        wall.timer.start();
        int count = 0;
        // One call is one sample, repeated until the store reports nothing left; the counter ends
        // the loop after 100,001 calls at the latest.
        while (store.hasDeletedTextToPurge()) {
            QElapsedTimer t;
            t.start();
            store.purgeDeletedText(wall, 0.0);
            steps.append(double(t.nsecsElapsed()) / 1e6);
            total += steps.back();
            if (++count > 100000)
                break;
        }
        // The last step is left out of the maximum and printed by itself, but p50, p95 and the
        // total include it: steps of 3, 4 and 90 ms print max 4 and last 90.
        std::printf("\npurge of deleted text after deleting %lld items: %d steps of %d pages, step p50 %.2f ms, "
                    "p95 %.2f ms, max %.2f ms before the last (folding the log, mostly beside the writer) %.2f ms, "
                    "total %.2f s\n",
                    (long long)ids.size(), int(steps.size()), HistoryStore::kPurgePagesPerStep, percentile(steps, 0.5),
                    percentile(steps, 0.95), percentile(steps.mid(0, std::max<qsizetype>(0, steps.size() - 1)), 1.0),
                    steps.isEmpty() ? 0.0 : steps.last(), total / 1000.0);
    }
    return 0;
}
