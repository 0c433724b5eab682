// Throughput and peak memory of the cleanup engine on large clipboard texts, and how far past its time budget a
// runaway regular expression runs.
//
// Peak memory is the process's resident high-water mark (VmHWM), reset before each benchmark through
// /proc/self/clear_refs, so each figure covers the input, the output and everything the benchmark allocated.

#include "Engine/Cleanup/CustomRuleApplier.h"
#include "Engine/Cleanup/HTMLColourStripper.h"
#include "Engine/Cleanup/RTFColourStripper.h"
#include "Engine/Cleanup/TextCleaner.h"

#include <QFile>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <tuple>
#include <unicode/regex.h>

using namespace vimo;
using vimo::unicode::utf8Prefix;

namespace {

constexpr qsizetype MiB = 1024 * 1024;

// The temporary stream closes at the end of the statement, which flushes the write before the
// measured work begins. The mark drops to the memory resident at that moment, so an input built
// earlier still counts.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The kernel reports kB: "VmHWM:   20480 kB" is cut to "20480" and becomes 20.0 MiB. A result of
// -1 means that the figure could not be read.
double peakMemoryMiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Appends whole pieces until their UTF-8 size reaches the target, so the result can exceed it by
// less than one piece. `make` gets the piece's index and must not keep returning empty text, or
// the loop would not end; a target of 0 gives an empty string.
template <typename Make> QString repeatedTo(qsizetype utf8Bytes, Make make) {
    QString out;
    qsizetype bytes = 0;
    for (int i = 0; bytes < utf8Bytes; ++i) {
        const QString p = make(i);
        bytes += p.toUtf8().size();
        out += p;
    }
    return out;
}

// Minutes run from 10 to 59 and so keep two digits: piece 57 gets 57 % 50 + 10 = 17. Each piece
// mixes a sender line, times in brackets and a link with a tracking parameter, giving several
// cleanup stages something to find.
QString chatText(qsizetype bytes) {
    return repeatedTo(bytes, [](int i) {
        return QStringLiteral("Ann Lee  [9:%1 AM]\nDid you see https://example.com/post/%2?utm_source=chat&id=%2 "
                              "yet? [10:%1]\nBob [11:%1]Yes, and the follow-up too.\nplain line of text %2\n")
            .arg(i % 50 + 10)
            .arg(i);
    });
}

// The minute is padded to two digits, so piece 5 reads 11:05, while the fraction and the item
// number are the bare index. That keeps the lines different from one another.
QString logText(qsizetype bytes) {
    return repeatedTo(bytes, [](int i) {
        return QStringLiteral("2026-12-21T11:%1:07.%2Z INFO worker[%3] GET https://api.example.com/v1/items/%2"
                              "?page=3&gclid=abc%2 200 12ms\n")
            .arg(i % 60, 2, 10, QChar(u'0'))
            .arg(i)
            .arg(i % 16);
    });
}

// The size applies to the paragraphs; the head and the closing tags come on top. Colours and fonts
// appear in a style sheet, in a nested media rule, in an attribute and in inline styles.
QString htmlText(qsizetype bytes) {
    QString head = QStringLiteral("<html><head><style>body { color: #333; font-family: Helvetica; } "
                                  "pre { font-family: Menlo; color: red } @media print { p { color: black } }"
                                  "</style></head><body bgcolor=\"#fff\">");
    return head +
           repeatedTo(bytes,
                      [](int i) {
                          return QStringLiteral(
                                     "<p class=\"c%1\" style=\"color: rgb(1, 2, 3); font-family: 'Segoe UI'; "
                                     "margin: 0\">Paragraph %1 with <span style=\"background-color: yellow; "
                                     "font-weight: bold\">marked</span> words and <code style=\"font-family: "
                                     "Menlo\">code()</code>.</p>\n")
                              .arg(i);
                      }) +
           QStringLiteral("</body></html>");
}

// The final brace closes the group opened by the header, so the document stays balanced at
// whatever size is asked for. All of it is ASCII, so characters and bytes are equal in number.
QByteArray rtfData(qsizetype bytes) {
    const QString head = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl\\f0\\fswiss Helvetica;\\f1\\fmodern Menlo;}"
                                        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n");
    return (head +
            repeatedTo(bytes,
                       [](int i) {
                           return QStringLiteral(
                                      "\\pard\\f0\\fs24\\cf1 Paragraph %1 with {\\b\\cf2\\highlight1 bold} and "
                                      "{\\f1\\fs20 code()} text.\\par\n")
                               .arg(i);
                       }) +
            QStringLiteral("}"))
        .toUtf8();
}

// Called inside the timed loops, so building the options and a new rule id is part of each
// measured pass.
CleanupOptions everythingOn() {
    CleanupOptions o;
    o.removeChatTimestamps = true;
    o.removeChatSenderNames = true;
    o.stripTrackingParameters = true;
    CleanupRule r;
    r.id = QUuid::createUuid();
    r.matchKind = CleanupRule::MatchKind::regex;
    r.pattern = QStringLiteral("\\s+$");
    o.customRules = {r};
    return o;
}

// The production budget: a search that runs past 0.1 s is given up and its rule reported as timed out.
void BM_CleanChat(benchmark::State& state) {
    const QString text = chatText(state.range(0) * MiB);
    int timedOut = 0;
    // Two budgets are passed: one inside the custom rule applier and one for the cleaner itself.
    // The callback adds up over all iterations, and the counter below divides by their number.
    const TextCleaner cleaner(TrackingParameterStripper(), CustomRuleApplier{RegexBudget()}, RegexBudget(),
                              [&](const QList<QString>& ids) { timedOut += ids.size(); });
    const std::optional<QString> slack = QStringLiteral("com.tinyspeck.slackmacgap");
    resetPeakMemory();
    for (auto _ : state)
        benchmark::DoNotOptimize(cleaner.clean(text, slack, everythingOn()));
    // The conversion happens after the loop and is not timed. It makes the throughput count UTF-8
    // bytes rather than UTF-16 units.
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
    state.counters["peak_MiB"] = peakMemoryMiB();
    state.counters["timed_out_per_run"] = double(timedOut) / double(state.iterations());
}

// The same text with a budget large enough that every stage runs to the end: the engine's own speed.
void BM_CleanChatUnbounded(benchmark::State& state) {
    const QString text = chatText(state.range(0) * MiB);
    // The limit is in seconds. The same budget goes to the applier and the cleaner, so neither
    // falls back to the shorter default.
    const RegexBudget generous(std::make_shared<SystemMonotonicTime>(), 60);
    const TextCleaner cleaner(TrackingParameterStripper(), CustomRuleApplier{generous}, generous);
    const std::optional<QString> slack = QStringLiteral("com.tinyspeck.slackmacgap");
    resetPeakMemory();
    // Kept outside the loop so that its timestamp count can be read afterwards. From the second
    // pass on, the previous result is still alive while the next is built, and the peak includes
    // both.
    CleanupResult last;
    for (auto _ : state)
        benchmark::DoNotOptimize(last = cleaner.clean(text, slack, everythingOn()));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
    state.counters["peak_MiB"] = peakMemoryMiB();
    state.counters["timestamps"] = double(last.timestampCount);
}

void BM_CleanLog(benchmark::State& state) {
    const QString text = logText(state.range(0) * MiB);
    // Default construction and no timeout callback, so a stage that gives up is not visible in
    // this benchmark's counters.
    const TextCleaner cleaner;
    const std::optional<QString> source = QStringLiteral("org.gnome.Terminal");
    resetPeakMemory();
    for (auto _ : state)
        benchmark::DoNotOptimize(cleaner.clean(text, source, everythingOn()));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
    state.counters["peak_MiB"] = peakMemoryMiB();
}

// Custom rules run only on texts up to 256 KiB; this is the largest text they ever see.
void BM_CustomRulesAtSizeLimit(benchmark::State& state) {
    // The generator may run over by part of a line, so the text is cut back to at most the limit.
    const QString text = utf8Prefix(logText(CustomRuleApplier::maxTextUtf8Bytes), CustomRuleApplier::maxTextUtf8Bytes);
    QList<CleanupRule> rules;
    // Two rules use a capture group and one is plain text: "2026-12-21T11:05:07.5Z" becomes
    // "11:05:07.5", "worker[5]" becomes "w5", and the host is shortened to "api:".
    for (const auto& [kind, pattern, replacement] :
         {std::tuple{CleanupRule::MatchKind::regex, "\\d{4}-\\d{2}-\\d{2}T(\\S+)Z", "$1"},
          std::tuple{CleanupRule::MatchKind::regex, "worker\\[(\\d+)\\]", "w$1"},
          std::tuple{CleanupRule::MatchKind::text, "https://api.example.com", "api:"}}) {
        CleanupRule r;
        r.id = QUuid::createUuid();
        r.matchKind = kind;
        r.pattern = QString::fromUtf8(pattern);
        r.replacement = QString::fromUtf8(replacement);
        rules.append(r);
    }
    const CustomRuleApplier applier{RegexBudget()};
    resetPeakMemory();
    // Overwritten on each pass, so the counter describes the last one: 3 when every rule was
    // applied, and less when one was not.
    qsizetype applied = 0;
    for (auto _ : state)
        applied = applier.apply(rules, text, std::nullopt).appliedRuleIDs.size();
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
    state.counters["peak_MiB"] = peakMemoryMiB();
    state.counters["rules_applied"] = double(applied);
}

void BM_SanitizeHTML(benchmark::State& state) {
    const QString html = htmlText(state.range(0) * MiB);
    // Made once and reused, so its construction is outside the timing, as is generating the input.
    const HTMLColourStripper stripper;
    resetPeakMemory();
    for (auto _ : state)
        benchmark::DoNotOptimize(stripper.sanitize(html, true, true));
    state.SetBytesProcessed(state.iterations() * html.toUtf8().size());
    state.counters["peak_MiB"] = peakMemoryMiB();
}

void BM_SanitizeRTF(benchmark::State& state) {
    const QByteArray rtf = rtfData(state.range(0) * MiB);
    const RTFColourStripper stripper;
    resetPeakMemory();
    for (auto _ : state)
        benchmark::DoNotOptimize(stripper.sanitize(rtf, true, true));
    // The input is already a byte array, so its size needs no conversion.
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["peak_MiB"] = peakMemoryMiB();
}

// Wall time of one budgeted search on a catastrophic pattern, beyond the 0.1 s budget.
void BM_BudgetOvershoot(benchmark::State& state, const char16_t* pattern, QString text) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError pe;
    // Compiled once before the loop, leaving the search as the measured work.
    std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, pe, status));
    const RegexBudget budget;
    // Starts at 0, so the reported maximum cannot be negative even if no search reaches the limit.
    // The mean can be.
    double worst = 0;
    double total = 0;
    int timedOut = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // No value means that the search was given up; a finished search that found nothing still
        // has a value and is not counted as timed out.
        const bool gaveUp = !budget.matches(*p, text).has_value();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        timedOut += gaveUp ? 1 : 0;
        // With a limit of 0.1 s, a search lasting 0.112 s adds 0.012, reported as 12 ms. One that
        // ends after 0.04 s adds -0.06 to the total and leaves the maximum alone.
        worst = std::max(worst, elapsed - budget.limit);
        total += elapsed - budget.limit;
    }
    state.counters["overshoot_mean_ms"] = 1000 * total / double(state.iterations());
    state.counters["overshoot_max_ms"] = 1000 * worst;
    state.counters["timed_out"] = double(timedOut) / double(state.iterations());
}

} // namespace

// The arguments are sizes in MiB, multiplied up inside each benchmark.
BENCHMARK(BM_CleanChat)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanChatUnbounded)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanLog)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CustomRulesAtSizeLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SanitizeHTML)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SanitizeRTF)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);
// The trailing b makes `$` fail, so the engine backtracks through the ways to split the run of
// a's. A run of n can be split in 2^(n-1) ways, which for 40 is 2^39. Twenty iterations at about
// 0.1 s each keep the whole run near 2 s.
BENCHMARK_CAPTURE(BM_BudgetOvershoot, nested_plus, u"(a+)+$", QString(40, u'a') + u'b')
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
// Here the choice is between one a and two at each step: three a's already have three readings,
// and the number grows like the Fibonacci series.
BENCHMARK_CAPTURE(BM_BudgetOvershoot, alternation, u"(a|aa)+$", QString(80, u'a') + u'b')
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
// The text has no y, so the search cannot succeed, and failed attempts start again at later
// positions of a long run.
BENCHMARK_CAPTURE(BM_BudgetOvershoot, long_scan, u"(?:x+x+)+y", QString(200000, u'x'))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
// The group takes one character per repetition over 4 MiB with no c to end on, so the load is the
// number of positions remembered for backtracking rather than ambiguity in the pattern.
BENCHMARK_CAPTURE(BM_BudgetOvershoot, stack_hungry, u"(?:a|b)*c", QString(4 * MiB, u'a'))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// Supplies main() without creating a Qt application object; the benchmarks here run no event loop.
BENCHMARK_MAIN();
