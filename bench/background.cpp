// Background work: fuzzy scoring of result titles, thumbnails of large images, and text recognition of a
// screenshot with its cancel latency.
#include "Engine/Search/FuzzyScorer.h"
#include "Engine/Storage/ThumbnailCache.h"
#include "Platform/Linux/TesseractTextRecognizer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <atomic>
#include <benchmark/benchmark.h>
#include <fstream>
#include <string>
#include <thread>

using namespace vimo;

namespace {

// The high-water mark covers the whole life of the process and is not reset between benchmarks, so
// a later figure includes earlier peaks. std::stol skips the padding and stops at the unit; 0
// means the line was not found.
long peakRssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Built once from a fixed seed, so both queries and repeated runs score the same 200 titles.
QList<QString> titles() {
    static const QList<QString> list = [] {
        QList<QString> out;
        const char* words[] = {"invoice",
                               "Meeting",
                               "notes",
                               "https://example.com/path",
                               "fooBar",
                               "release-plan",
                               "Quarterly",
                               "report_final",
                               "TODO",
                               "résumé",
                               "kubectl get pods",
                               "SELECT * FROM"};
        QRandomGenerator rng(42);
        for (int i = 0; i < 200; ++i) {
            QStringList parts;
            // bounded(8) gives 0 to 7, so a title joins 3 to 10 entries; some entries contain
            // spaces themselves.
            const int n = 3 + int(rng.bounded(8));
            for (int k = 0; k < n; ++k)
                parts << QString::fromUtf8(words[rng.bounded(int(std::size(words)))]);
            out << parts.join(' ');
        }
        return out;
    }();
    return list;
}

void BM_ScoreTwoHundredTitles(benchmark::State& state) {
    const QString query = state.range(0) == 0 ? QStringLiteral("rpt") : QStringLiteral("quarterly report");
    const auto list = titles();
    for (auto _ : state) {
        int matches = 0;
        for (const QString& t : list)
            matches += FuzzyScorer::score(query, t).has_value();
        // Counting the matches and handing over the total keeps the compiler from dropping the
        // scoring calls.
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_ScoreTwoHundredTitles)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The 90 is picture quality for JPEG; PNG is lossless, so there it affects how hard the data is
// compressed.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// The rectangles come from the unseeded global generator, so the picture and its encoded size
// differ between runs; the "bytes" counter records the size used.
QImage photo4K() {
    QImage image(3840, 2160, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 3840, 2160);
    g.setColorAt(0, Qt::darkBlue);
    g.setColorAt(1, Qt::yellow);
    p.fillRect(image.rect(), g);
    // The bounds keep each square inside: x is at most 3799, and 3799 + 40 = 3839 is below 3840; y
    // ends at 2139 at most.
    for (int i = 0; i < 400; ++i)
        p.fillRect(QRandomGenerator::global()->bounded(3800), QRandomGenerator::global()->bounded(2100), 40, 40,
                   QColor::fromRgb(QRandomGenerator::global()->generate()));
    return image;
}

// The static image gives PNG and JPEG the same picture, and encoding stays outside the timed loop.
void BM_MakeThumbnail4K(benchmark::State& state) {
    static const QImage image = photo4K();
    const QByteArray data = encoded(image, state.range(0) == 0 ? "PNG" : "JPEG");
    for (auto _ : state)
        benchmark::DoNotOptimize(ThumbnailCache::makeThumbnail(data, 256));
    state.SetLabel(state.range(0) == 0 ? "png" : "jpeg");
    state.counters["bytes"] = double(data.size());
    state.counters["peakRssKiB"] = double(peakRssKiB());
}
BENCHMARK(BM_MakeThumbnail4K)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

QImage screenshot1080p() {
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size does not depend on the screen's resolution. The last baseline is 40 + 29 · 34 =
    // 1026, inside the 1080 rows.
    font.setPixelSize(22);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int line = 0; line < 30; ++line)
        p.drawText(40, 40 + line * 34,
                   QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog, invoice 4711").arg(line));
    return image;
}

// There is no warm-up here, so the first of the three iterations also pays for loading the model.
void BM_RecognizeScreenshot1080p(benchmark::State& state) {
    const QByteArray png = encoded(screenshot1080p(), "PNG");
    TesseractTextRecognizer recognizer;
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizer.recognizeText(png, {}));
    state.counters["peakRssKiB"] = double(peakRssKiB());
}
BENCHMARK(BM_RecognizeScreenshot1080p)->Unit(benchmark::kMillisecond)->Iterations(3);

// Time from the cancel request to recognizeText returning.
void BM_RecognitionCancelLatency(benchmark::State& state) {
    const QByteArray png = encoded(screenshot1080p(), "PNG");
    TesseractTextRecognizer recognizer;
    recognizer.recognizeText(png, {}); // load the model first
    for (auto _ : state) {
        std::atomic<bool> cancel{false};
        std::atomic<qint64> cancelledAt{0};
        QElapsedTimer clock;
        clock.start();
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // The time is stored before the flag is raised, so once the recognizer sees the
            // cancel, the moment of the request is already on record.
            cancelledAt = clock.nsecsElapsed();
            cancel = true;
        });
        try {
            recognizer.recognizeText(png, [&] { return cancel.load(); });
        } catch (const std::exception&) {
        }
        // Taken before the join, so waiting for the thread is not counted. The join must still
        // come before the iteration ends, because the thread uses these locals by reference.
        const qint64 returnedAt = clock.nsecsElapsed();
        canceller.join();
        // Nanoseconds to seconds: cancelled at 200,100,000 and returned at 215,100,000 gives 0.015
        // s.
        state.SetIterationTime(double(returnedAt - cancelledAt) / 1e9);
    }
}
// Manual time leaves out the 200 ms head start that the canceller gives each recognition.
BENCHMARK(BM_RecognitionCancelLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // Has to be set before the application object, which picks its platform plugin on
    // construction. Offscreen needs no display, yet still allows the text painting above.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
