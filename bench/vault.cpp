// Cost of sealing and opening the payload sizes the history stores (1 KB text, 200 KB rich text, 5 MB image), and
// of the key's first use on the key file.
#include "Engine/Secrets/CryptoVault.h"
#include "Engine/Secrets/FileKeyStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vimo;

namespace {

class MemoryKeyStore final : public KeychainAccessing {
public:
    std::optional<QByteArray> read(const QString&) override { return key; }
    void write(const QByteArray& bytes, const QString&) override { key = bytes; }
    void remove(const QString&) override { key.reset(); }
    std::optional<QByteArray> key;
};

void BM_Seal(benchmark::State& state) {
    CryptoVault vault(std::make_shared<MemoryKeyStore>());
    const QByteArray plain(state.range(0), 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(vault.seal(plain));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Open(benchmark::State& state) {
    CryptoVault vault(std::make_shared<MemoryKeyStore>());
    const QByteArray sealed = vault.seal(QByteArray(state.range(0), 'x'));
    for (auto _ : state)
        benchmark::DoNotOptimize(vault.open(sealed));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// First seal of a run on a fresh installation: read (absent), create, write the key file with fsync, seal.
void BM_FirstUseOnKeyFile(benchmark::State& state) {
    QTemporaryDir temp;
    int i = 0;
    for (auto _ : state) {
        CryptoVault vault(std::make_shared<FileKeyStore>(temp.path() + QStringLiteral("/k") + QString::number(i++)));
        benchmark::DoNotOptimize(vault.seal(QByteArray(1024, 'x')));
    }
}

} // namespace

BENCHMARK(BM_Seal)->Arg(1024)->Arg(200 * 1024)->Arg(5 * 1024 * 1024);
BENCHMARK(BM_Open)->Arg(1024)->Arg(200 * 1024)->Arg(5 * 1024 * 1024);
BENCHMARK(BM_FirstUseOnKeyFile)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
