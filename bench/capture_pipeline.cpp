// Capture latency: from an xclip write to the committed upsert (adapter read, hash, classify, scan, mask, store in a
// real history), for texts of 1 KiB, 1 MiB and 5 MiB and a 20 MiB PNG. Prints p50 and p95 in ms and the peak RSS.
// Run under an X server: scripts/with-xvfb build/bench/bench_capture_pipeline [runs]
#include "Engine/Capture/CapturePipeline.h"
#include "Engine/Capture/FrontmostAppTracker.h"
#include "Engine/Secrets/CryptoVault.h"
#include "Engine/Secrets/FileKeyStore.h"
#include "Engine/Secrets/Redactor.h"
#include "Engine/Secrets/SecretScanner.h"
#include "Engine/Storage/HistoryStore.h"
#include "Models/PasteboardType.h"
#include "Platform/X11/SystemPasteboard.h"
#include "TimingReport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace vimo;
using vimo::bench::percentile;

namespace {

class DefaultSettings final : public SettingsReading {
public:
    VimoSettings snapshot() const override { return VimoSettings::defaults(); }
};

QByteArray prose(qsizetype size) {
    const QByteArray unit("Deploy notes: the build passed on the second try, the cache was cold and the "
                          "integration suite took eleven minutes. Next step is the staged roll-out.\n");
    QByteArray out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    out.truncate(size);
    return out;
}

QByteArray noisyPNG(qsizetype atLeast) {
    // Random pixels barely compress, so the file is about four bytes per pixel.
    const int side = int(std::sqrt(double(atLeast) / 4.0)) + 16;
    QImage img(side, side, QImage::Format_ARGB32);
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = rng->generate();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG", 100); // least compression: the bytes stay large and saving stays quick
    return bytes;
}

double peakRSSMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    struct Case {
        const char* name;
        QByteArray data;
        const char* target;
    };
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    std::vector<Case> cases{{"text 1 KiB", prose(1024), "UTF8_STRING"},
                            {"text 1 MiB", prose(1024 * 1024), "UTF8_STRING"},
                            {"text 5 MiB", prose(5 * 1024 * 1024 - 16), "UTF8_STRING"},
                            {"png 20 MiB", noisyPNG(20 * 1024 * 1024), "image/png"}};
    SystemPasteboard pasteboard;
    if (!pasteboard.isConnected()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    QTemporaryDir dir;
    SystemDateProvider date;
    CryptoVault vault(std::make_shared<FileKeyStore>(dir.filePath("key")));
    HistoryStore store(dir.filePath("history"), vault, date);
    FrontmostAppTracker frontmost(bundleIdentifier(), nullptr, AppRef{"org.gnome.TextEditor", "Text Editor"}, date);
    DefaultSettings settings;
    SecretScanner scanner;
    Redactor redactor;
    CapturePipeline pipeline(pasteboard, frontmost, settings, store, scanner, redactor, date);

    for (Case& c : cases) {
        std::vector<double> ms;
        int stored = 0;
        for (int i = 0; i < runs; ++i) {
            c.data[c.data.size() / 2] = char('a' + i % 26); // a new clip each time, not a repeat
            const qint64 before = pasteboard.changeCount();
            QElapsedTimer timer;
            timer.start();
            QProcess xclip;
            xclip.start("xclip", {"-quiet", "-selection", "clipboard", "-t", c.target, "-i"});
            xclip.waitForStarted();
            xclip.write(c.data);
            while (xclip.bytesToWrite() > 0) // no event loop here: push the bytes ourselves
                xclip.waitForBytesWritten(1000);
            xclip.closeWriteChannel();
            while (pasteboard.changeCount() == before) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                if (timer.elapsed() > 10'000) {
                    std::fprintf(stderr, "%s: xclip never took the clipboard\n", c.name);
                    return 2;
                }
            }
            const CaptureOutcome outcome = pipeline.capture(pasteboard.changeCount());
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            stored += outcome.kind == CaptureOutcome::Kind::stored;
            const qint64 captured = pasteboard.changeCount();
            xclip.kill();
            xclip.waitForFinished();
            // The owner's exit is a change of its own; let it land before the next write is timed.
            QElapsedTimer settle;
            settle.start();
            while (pasteboard.changeCount() == captured && settle.elapsed() < 1000)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (outcome.kind != CaptureOutcome::Kind::stored)
                std::fprintf(stderr, "%s: run %d not stored (outcome %d)\n", c.name, i, int(outcome.kind));
        }
        std::printf("%-12s p50 %8.2f ms  p95 %8.2f ms  stored %d/%d  peak RSS so far %.1f MiB\n", c.name,
                    percentile(ms, 0.5), percentile(ms, 0.95), stored, runs, peakRSSMiB());
    }
    return 0;
}
