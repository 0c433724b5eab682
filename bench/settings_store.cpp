// Cost of the settings record's coding and of the store's read and write paths.
#include "Models/VimoSettings.h"
#include "Store/FileUserDefaults.h"
#include "Store/SettingsStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vimo;

namespace {

// Rules are appended to a default record, so a count of 0 returns the defaults alone.
VimoSettings withRules(int count) {
    VimoSettings s;
    for (int i = 0; i < count; ++i) {
        CleanupRule r;
        r.id = QUuid::createUuid();
        r.name = QStringLiteral("rule %1").arg(i);
        r.pattern = QStringLiteral("\\bfoo%1\\b").arg(i);
        r.replacement = QStringLiteral("bar");
        // Even indexes are bound to one app and odd ones apply anywhere: 100 rules give 50 of
        // each, so both scope forms get coded.
        r.scope = i % 2 ? CleanupRule::Scope::anyApp() : CleanupRule::Scope::forApp({"com.x", "X"});
        s.customCleanupRules.append(r);
    }
    return s;
}

void BM_Decode(benchmark::State& state) {
    // Encoded once before the loop, so only parsing is timed.
    const QByteArray bytes = withRules(int(state.range(0))).toJson();
    for (auto _ : state)
        benchmark::DoNotOptimize(VimoSettings::fromJson(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
// The run with 0 rules is the baseline; its difference from the run with 100 is what the rules
// cost.
BENCHMARK(BM_Decode)->Arg(0)->Arg(100);

void BM_Encode(benchmark::State& state) {
    const VimoSettings s = withRules(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.toJson());
}
BENCHMARK(BM_Encode)->Arg(0)->Arg(100);

void BM_Snapshot(benchmark::State& state) {
    class Memory final : public UserDefaults {
    public:
        // Reports every key as absent and drops writes, so no disk access enters the timing.
        std::optional<QByteArray> data(const QString&) const override { return std::nullopt; }
        void setData(const QString&, const QByteArray&) override {}
        void remove(const QString&) override {}
    };
    SettingsStore store(std::make_shared<Memory>());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.snapshot());
}
BENCHMARK(BM_Snapshot);

// One real change: encode, atomic file write with two fsyncs, publication.
void BM_UpdateOnDisk(benchmark::State& state) {
    // Declared before the store, so it is destroyed after it and the folder outlives its user.
    QTemporaryDir dir;
    SettingsStore store(std::make_shared<FileUserDefaults>(dir.path() + QStringLiteral("/app")));
    qint64 n = 0;
    // The value alternates 100, 101, 100, so each update differs from the one before it.
    for (auto _ : state)
        store.update([&](VimoSettings& s) { s.maxItems = 100 + (n++ % 2); });
}
BENCHMARK(BM_UpdateOnDisk)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Holds argc by reference, so argc must outlive it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
