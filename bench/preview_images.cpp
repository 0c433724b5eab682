// The preview column's 900-pixel and Quick Look's 1,600-pixel images of a 4K clip: the decode a first display
// costs on a cache miss, and the scaling to the shown size that follows it, each on the calling (GUI) thread.
#include "Engine/Storage/ThumbnailCache.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace vimo;

namespace {

// A photograph stands in as smooth gradients under fine noise: little that PNG can compress.
QImage photo4K() {
    QImage image(3840, 2160, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 3840, 2160);
    g.setColorAt(0, QColor(20, 40, 120));
    g.setColorAt(0.5, QColor(200, 120, 60));
    g.setColorAt(1, QColor(240, 220, 90));
    p.fillRect(image.rect(), g);
    p.end();
    QRandomGenerator rng(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(rng.bounded(24)) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

// A screen: flat panels and lines of text, what most copied images are.
QImage screenshot4K() {
    QImage image(3840, 2160, QImage::Format_RGB32);
    image.fill(QColor(246, 246, 248));
    QPainter p(&image);
    p.fillRect(0, 0, 3840, 96, QColor(230, 230, 234));
    p.fillRect(0, 96, 640, 2064, QColor(238, 238, 242));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    p.setFont(font);
    p.setPen(QColor(30, 30, 34));
    for (int line = 0; line < 56; ++line)
        p.drawText(700, 160 + line * 36,
                   QStringLiteral("%1  The quick brown fox jumps over the lazy dog; invoice 4711, total 129.95 EUR")
                       .arg(line));
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Qt reads a PNG "quality" as the inverse of the zlib level, so only JPEG gets one: 90 would store the PNG
    // almost uncompressed.
    image.save(&buffer, format, qstrcmp(format, "JPEG") == 0 ? 90 : -1);
    return bytes;
}

struct Sample {
    const char* label;
    QByteArray data;
};

const Sample& sample(int index) {
    static const QList<Sample> samples = [] {
        const QImage photo = photo4K();
        const QImage screen = screenshot4K();
        return QList<Sample>{{"photo.png", encoded(photo, "PNG")},
                             {"photo.jpeg", encoded(photo, "JPEG")},
                             {"screenshot.png", encoded(screen, "PNG")},
                             {"screenshot.jpeg", encoded(screen, "JPEG")}};
    }();
    return samples[index];
}

// Args: sample, pixel size.
void BM_DecodePreviewImage(benchmark::State& state) {
    const Sample& s = sample(int(state.range(0)));
    const int pixels = int(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(ThumbnailCache::makeThumbnail(s.data, pixels));
    state.SetLabel(s.label);
    state.counters["bytes"] = double(s.data.size());
}
BENCHMARK(BM_DecodePreviewImage)->ArgsProduct({{0, 1, 2, 3}, {900, 1600}})->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The decoded image scaled once to what is shown: the column's body (312 x 300) and Quick Look's content
// (560 x 318), at a device pixel ratio of 2.
void BM_ScaleToShownSize(benchmark::State& state) {
    const int pixels = int(state.range(0));
    const QImage image = *ThumbnailCache::makeThumbnail(sample(0).data, pixels);
    const QSize box = pixels == 900 ? QSize(312, 300) * 2 : QSize(560, 318) * 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
BENCHMARK(BM_ScaleToShownSize)->Arg(900)->Arg(1600)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
