// The rule editor's try-it box: what one keystroke in the sample costs with a 1 KB sample, and how long a
// catastrophic pattern holds the window before the time budget stops it. Each iteration types one character, the
// way a user does, so every iteration recomputes the preview once.

#include "Views/Settings/Logic/RuleEditorModel.h"

#include <QUuid>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace vimo;

namespace {

// Never asked: the try-it box does not load the catalog here.
class NoApps final : public AppListing {
public:
    void installedApps(QObject*, std::function<void(QList<InstalledApp>)>) override {}
};

QString chatSample() {
    QString s;
    while (s.size() < 1024)
        s += QStringLiteral(
            "[10:42] ana@example.com wrote: see https://example.org/x?utm_source=mail and call 555-0100. ");
    return s.left(1024);
}

void typeIntoSample(benchmark::State& state, CleanupRule::MatchKind kind, const QString& pattern,
                    const QString& replacement, const QString& sample) {
    NoApps apps;
    RuleEditorModel editor(std::nullopt, RegexBudget(), apps);
    editor.setMatchKind(kind);
    editor.setPattern(pattern);
    editor.setReplacement(replacement);
    editor.setSample(sample);
    double worstMs = 0;
    qint64 timedOut = 0;
    const QString typed = QStringLiteral("xy");
    qint64 i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        editor.setSample(sample + typed.at(i++ % 2)); // one keystroke: the preview is recomputed once
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worstMs = std::max(worstMs, ms);
        timedOut += editor.preview().kind == RuleEditorModel::Preview::Kind::timedOut;
        benchmark::DoNotOptimize(editor.preview());
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["timed_out"] = double(timedOut);
}

void BM_TryItKeystrokeRegex(benchmark::State& state) {
    typeIntoSample(state, CleanupRule::MatchKind::regex, QStringLiteral("(\\w+)@(\\w+)\\.com"),
                   QStringLiteral("$1 at $2"), chatSample());
}
BENCHMARK(BM_TryItKeystrokeRegex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TryItKeystrokeText(benchmark::State& state) {
    typeIntoSample(state, CleanupRule::MatchKind::text, QStringLiteral("example"), QStringLiteral("sample"),
                   chatSample());
}
BENCHMARK(BM_TryItKeystrokeText)->Unit(benchmark::kMillisecond)->UseRealTime();

// Nested quantifiers over a run of a's that ends without the b: exponential backtracking without the budget.
void BM_TryItCatastrophicPattern(benchmark::State& state) {
    typeIntoSample(state, CleanupRule::MatchKind::regex, QStringLiteral("(a+)+b"), QString(),
                   QString(1023, QLatin1Char('a')) + QLatin1Char('c'));
}
BENCHMARK(BM_TryItCatastrophicPattern)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

BENCHMARK_MAIN();
