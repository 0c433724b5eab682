// Clipboard read latency of the X11 adapter: from an xclip write to the whole flavour read (what capture waits
// for before it classifies). Run under an X server, e.g. scripts/with-xvfb build/bench/bench_clipboard_read.
#include "Models/PasteboardType.h"
#include "Platform/X11/SystemPasteboard.h"
#include "TimingReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace vimo;
using vimo::bench::percentile;

// Hands each payload to a fresh xclip process, polls until the pasteboard's change count moves,
// reads the type list and the data back, and takes the elapsed time as one sample. The clock
// starts before the process does, so its start-up and the pipe transfer are part of the figure. An
// xclip stays alive as clipboard owner and is held in `previous` until the next run has taken
// over.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SystemPasteboard pasteboard;
    if (!pasteboard.isConnected()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    struct Case {
        const char* name;
        qsizetype size;
        QString type;
        QString target;
    };
    const Case cases[] = {
        {"text 1 KiB", 1024, PasteboardType::plainText(), "UTF8_STRING"},
        {"text 1 MiB", 1024 * 1024, PasteboardType::plainText(), "UTF8_STRING"},
        {"text 5 MiB", 5 * 1024 * 1024, PasteboardType::plainText(), "UTF8_STRING"},
        {"png 20 MiB", 20 * 1024 * 1024, PasteboardType::png(), "image/png"},
    };
    setvbuf(stdout, nullptr, _IONBF, 0);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    std::unique_ptr<QProcess> previous;
    for (const Case& c : cases) {
        QByteArray data(c.size, 'x');
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            // A stale read of the previous run's data fails the comparison below, because the
            // first byte moves on: 'a' in run 0, 'z' in run 25, 'a' again in run 26.
            data[0] = char('a' + i % 26);
            const qint64 before = pasteboard.changeCount();
            QElapsedTimer timer;
            timer.start();
            auto owner = std::make_unique<QProcess>();
            QProcess& xclip = *owner;
            xclip.start("xclip", {"-quiet", "-selection", "clipboard", "-t", c.target, "-i"});
            xclip.waitForStarted();
            xclip.write(data);
            while (xclip.bytesToWrite() > 0)
                xclip.waitForBytesWritten(1000);
            // End of input is what lets xclip take the selection, so without this the wait below
            // would not end.
            xclip.closeWriteChannel();
            while (pasteboard.changeCount() == before) {
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            const QList<QString> types = pasteboard.types();
            const PasteboardRead read = pasteboard.data(c.type, 64 * 1024 * 1024);
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (!read.isOK() || read.data != data || !types.contains(c.type))
                std::fprintf(stderr, "%s: wrong read\n", c.name);
            // The previous owner ends by itself once it loses the clipboard; killing it would empty the clipboard
            // and count as one more change.
            if (previous)
                previous->waitForFinished(5000);
            // Keeps the process alive past this scope, since destroying a running QProcess kills
            // it.
            previous = std::move(owner);
        }
        std::printf("%-12s p50 %8.2f ms  p95 %8.2f ms  (n=%d)\n", c.name, percentile(ms, 0.5), percentile(ms, 0.95),
                    runs);
    }
    // No later run takes the clipboard from the last owner, so it has to be killed.
    if (previous) {
        previous->kill();
        previous->waitForFinished(5000);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB; the xclip processes are not counted.
    std::printf("peak RSS %.1f MiB\n", double(usage.ru_maxrss) / 1024.0);
    return 0;
}
