// The panel parses its search text on every keystroke.
#include "Engine/Search/SearchQueryParser.h"

#include <benchmark/benchmark.h>

using namespace vimo;

namespace {

void BM_Parse(benchmark::State& state) {
    const QString inputs[] = {
        QStringLiteral("inv"),
        QStringLiteral("@Slack invoice is:text"),
        QStringLiteral("@\"Google Chrome\" is:image cat pictures from the weekend"),
        QString(200, QLatin1Char('a')) + QStringLiteral(" @app ") + QString(200, QLatin1Char('b')),
    };
    const QString& input = inputs[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchQueryParser::parse(input));
}

} // namespace

BENCHMARK(BM_Parse)->DenseRange(0, 3);
BENCHMARK_MAIN();
