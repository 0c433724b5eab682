// The poll loop at rest: CPU time, wake-ups and idle-time queries of the real clipboard watcher over a quiet interval,
// on the real X11 adapter, whose announced changes let the poll rest, and on that adapter as a clipboard that is only
// polled, in adaptive and fast mode. Run under an X server: scripts/with-xvfb
// build/bench/bench_poll_loop
#include "Engine/Capture/PasteboardWatcher.h"
#include "Platform/X11/SystemIdleTime.h"
#include "Platform/X11/SystemPasteboard.h"
#include "Protocols/SettingsReading.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace vimo;

namespace {

// Read once before every sleep: counts the polls.
class ModeSettings final : public SettingsReading {
public:
    VimoSettings value;
    mutable long reads = 0;
    VimoSettings snapshot() const override {
        ++reads;
        return value;
    }
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long contextSwitches() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw + u.ru_nivcsw;
}

// The adapter as a clipboard that announces nothing: the watcher polls it as its safety net.
class PolledOnly final : public PasteboardAccessing {
public:
    explicit PolledOnly(PasteboardAccessing& inner) : inner_(inner) {}
    qint64 changeCount() const override { return inner_.changeCount(); }
    QList<QString> types() override { return inner_.types(); }
    std::optional<QByteArray> data(const QString& type) override { return inner_.data(type); }
    std::optional<QString> string(const QString& type) override { return inner_.string(type); }
    PasteboardRead data(const QString& type, qint64 maxBytes) override { return inner_.data(type, maxBytes); }
    qint64 write(const QList<ClipRepresentation>& representations, const QList<QString>& markers) override {
        return inner_.write(representations, markers);
    }

private:
    PasteboardAccessing& inner_;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    SystemPasteboard pasteboard;
    SystemIdleTime idle;
    if (!pasteboard.isConnected()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    PolledOnly polledOnly(pasteboard);
    const struct {
        PollingMode mode;
        PasteboardAccessing& watched;
        const char* name;
    } cases[] = {{PollingMode::adaptive, pasteboard, "announced"},
                 {PollingMode::adaptive, polledOnly, "polled"},
                 {PollingMode::fast, polledOnly, "polled"}};
    for (const auto& [mode, watched, name] : cases) {
        ModeSettings settings;
        settings.value.pollingMode = mode;
        long idleQueries = 0;
        // The idle time is asked only when the interval may change.
        struct CountingIdle final : IdleTimeProviding {
            const IdleTimeProviding& inner;
            long& count;
            CountingIdle(const IdleTimeProviding& i, long& c) : inner(i), count(c) {}
            double secondsSinceLastInput() const override {
                ++count;
                return inner.secondsSinceLastInput();
            }
        } counting(idle, idleQueries);
        PasteboardWatcher counted(watched, SystemClock::shared(), counting, settings,
                                  [&](qint64, std::function<void()> done) { done(); });
        const double cpu0 = cpuSeconds();
        const long switches0 = contextSwitches();
        counted.start();
        QTimer::singleShot(int(seconds * 1000), &app, &QCoreApplication::quit);
        app.exec();
        counted.stop();
        const double cpu = cpuSeconds() - cpu0;
        const long polls = settings.reads;
        std::printf(
            "%-8s %-9s %.0f s: %ld polls (%.2f/s), %ld idle-time queries, CPU %.1f ms (%.3f%% of one core, %.0f us "
            "a poll), %ld context switches\n",
            qPrintable(rawValue(mode)), name, seconds, polls, double(polls) / seconds, idleQueries, cpu * 1000,
            100.0 * cpu / seconds, polls ? cpu * 1e6 / double(polls) : 0.0, contextSwitches() - switches0);
    }
    return 0;
}
