// Capture against other processes writing the clipboard, and the real program at rest. Under scripts/with-xvfb:
//
//   build/bench/bench_capture_x11 [rates] [latency] [idle] [memory]     (all four when none is named)
//
// rates    of 100 distinct copies made at 5, 20 and 100 per second by another process, how many are recorded: right
//          after start, then again once the X server has seen no input for 61 s (the run waits for that: nothing is
//          faked). The capture engine is the composition root of the program, in this process.
// latency  from the moment another process takes the clipboard to the committed row, for a 1 KB text, a 1 MB text
//          and a 5 MB PNG: p50 and p95.
// idle     the real program, started with an empty history and the pointer moved once: CPU time (/proc/PID/stat, and
//          on-CPU time from every thread's schedstat) and context switches (every thread's status, summed) over the
//          first minute after it reports it is running (user active: the fastest poll), and the minute after that.
// memory   the real program on a history of 10,000 items (filled by bench_history): RssAnon and RssFile 15 s after
//          start, and the peaks while it starts and loads its search index (sampled every 2 ms, and VmHWM).
#include "CompositionRoot.h"
#include "Engine/Capture/CapturePipeline.h"
#include "Platform/X11/SystemIdleTime.h"
#include "ProgramRunner.h"
#include "TimingReport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <unistd.h>

using namespace vimo;
using vimo::bench::percentile;

namespace {

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Runs the event loop until `done` holds or `ms` have passed.
// Runs the event loop until `done` holds or `ms` have passed; it looks every 5 ms, and sleeps in between.
bool spin(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    QTimer look;
    look.start(5);
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A process started and read line by line.
struct Child {
    explicit Child(const QString& program, const QStringList& args,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        process.waitForStarted(10000);
    }
    ~Child() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // The first line holding `text`, read within `ms`.
    std::optional<QByteArray> waitForLine(const QByteArray& text, int ms) {
        std::optional<QByteArray> found;
        spin(
            [&] {
                while (process.canReadLine()) {
                    const QByteArray line = process.readLine().trimmed();
                    output += line + '\n';
                    if (line.contains(text)) {
                        found = line;
                        return true;
                    }
                }
                return process.state() == QProcess::NotRunning && !process.canReadLine();
            },
            ms);
        return found;
    }
    QProcess process;
    QByteArray output;
};

// Every stored capture of the in-process engine, with the time its row was committed.
struct Captures {
    struct Entry {
        QString title;
        long long committedNs;
    };
    std::mutex mutex;
    QList<Entry> entries;
    qsizetype count() {
        std::lock_guard lock(mutex);
        return entries.size();
    }
    QList<Entry> since(qsizetype from) {
        std::lock_guard lock(mutex);
        return entries.mid(from);
    }
};

void rates(CompositionRoot& root, Captures& captures, const char* when) {
    for (const double rate : {5.0, 20.0, 100.0}) {
        const QString prefix = QStringLiteral("%1 %2/s copy").arg(QLatin1String(when)).arg(rate);
        const qsizetype before = captures.count();
        Child writer(QStringLiteral(VIMO_TEST_XCLIENT), {"burst", prefix, "100", QString::number(rate)});
        writer.waitForLine("wrote 100", 60000);
        // Settled: every copy recorded, or nothing new for two seconds.
        qsizetype seen = -1;
        QElapsedTimer quiet;
        quiet.start();
        spin(
            [&] {
                const qsizetype now = captures.count() - before;
                if (now != seen) {
                    seen = now;
                    quiet.restart();
                }
                return now >= 100 || quiet.elapsed() > 2000;
            },
            60000);
        QSet<QString> distinct;
        for (const Captures::Entry& e : captures.since(before))
            if (e.title.startsWith(prefix))
                distinct.insert(e.title);
        std::printf("rates  %-6s %5.0f/s: %lld of 100 recorded\n", when, rate, (long long)distinct.size());
        std::fflush(stdout);
    }
    (void)root;
}

QByteArray noisePNG(int side, quint32 seed) {
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = rng.generate() | 0xff000000u;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return png;
}

void latency(Captures& captures, const QString& folder) {
    struct Size {
        const char* name;
        const char* target;
        std::function<QByteArray(int)> make;
        int samples;
    };
    auto text = [](qsizetype bytes) {
        return [bytes](int i) {
            QByteArray t = QStringLiteral("latency sample %1 ").arg(i).toUtf8();
            while (t.size() < bytes)
                t += "lorem ipsum dolor sit amet, consectetur adipiscing elit ";
            t.truncate(bytes);
            return t;
        };
    };
    const Size sizes[] = {
        {"1 KB text", "UTF8_STRING", text(1024), 24},
        {"1 MB text", "UTF8_STRING", text(1024 * 1024), 24},
        {"5 MB PNG", "image/png", [](int i) { return noisePNG(1290, quint32(i + 1)); }, 12},
    };
    for (const Size& size : sizes) {
        QList<double> ms;
        for (int i = 0; i < size.samples; ++i) {
            const QByteArray payload = size.make(i + 1000 * int(&size - sizes));
            const QString file = folder + QStringLiteral("/payload");
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(payload);
            out.close();
            const qsizetype before = captures.count();
            Child owner(QStringLiteral(VIMO_TEST_XCLIENT),
                        {"own", "-f", QStringLiteral("%1=%2").arg(QLatin1String(size.target), file)});
            const std::optional<QByteArray> owned = owner.waitForLine("owned ", 10000);
            if (!owned || !spin([&] { return captures.count() > before; }, 20000)) {
                std::printf("latency %s: sample %d not captured\n", size.name, i);
                continue;
            }
            const long long at = owned->mid(owned->indexOf("owned ") + 6).toLongLong();
            ms << double(captures.since(before).first().committedNs - at) / 1e6;
            if (i == 0)
                std::printf("latency %s: %lld bytes\n", size.name, (long long)payload.size());
        }
        std::printf("latency %-10s p50 %7.1f ms  p95 %7.1f ms  (n=%lld)\n", size.name, percentile(ms, 0.5),
                    percentile(ms, 0.95), (long long)ms.size());
        std::fflush(stdout);
    }
}

// A private home for one run of the real program, as the program's own tests make it.
QProcessEnvironment homeEnvironment(const QString& root) {
    return vimo::test::ProgramHome(root).environment();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// utime + stime of the whole process, exited threads included, in clock ticks.
long long cpuTicks(qint64 pid) {
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0;
}

long long statusField(const QByteArray& status, const QByteArray& name) {
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong();
    return 0;
}

// Of every thread alive now: voluntary and involuntary context switches, and nanoseconds on a CPU (schedstat).
struct ThreadCounts {
    long long voluntary = 0, involuntary = 0, runNs = 0;
};
std::map<qint64, ThreadCounts> threadCounts(qint64 pid) {
    std::map<qint64, ThreadCounts> out;
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray status = readFile(task + QLatin1Char('/') + tid + QStringLiteral("/status"));
        const QByteArray schedstat = readFile(task + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
        out[tid.toLongLong()] = {statusField(status, "voluntary_ctxt_switches"),
                                 statusField(status, "nonvoluntary_ctxt_switches"),
                                 schedstat.split(' ').value(0).toLongLong()};
    }
    return out;
}

void idle(const QString& folder) {
    Child vimo(QStringLiteral(VIMO_BINARY), {}, homeEnvironment(folder + "/idle"));
    if (!vimo.waitForLine("Vimo is running", 60000)) {
        std::printf("idle: the program did not start:\n%s\n", vimo.output.constData());
        return;
    }
    const qint64 pid = vimo.process.processId();
    const long tick = sysconf(_SC_CLK_TCK);
    // One touch of the pointer: the user is active at start, so the first minute polls at its fastest and the second
    // at the pace of a user away for a minute.
    QProcess::execute(QStringLiteral("xdotool"), {"mousemove_relative", "--", "1", "1"});
    for (int minute = 0; minute < 2; ++minute) {
        const long long cpu0 = cpuTicks(pid);
        std::map<qint64, ThreadCounts> last = threadCounts(pid);
        ThreadCounts sum;
        // Sampled every second, so that a thread that ends meanwhile loses at most a second of its count.
        for (int s = 0; s < 60; ++s) {
            spin([] { return false; }, 1000);
            const auto now = threadCounts(pid);
            for (const auto& [tid, counts] : now) {
                const auto it = last.find(tid);
                const ThreadCounts before = it != last.end() ? it->second : ThreadCounts{};
                sum.voluntary += counts.voluntary - before.voluntary;
                sum.involuntary += counts.involuntary - before.involuntary;
                sum.runNs += counts.runNs - before.runNs;
            }
            last = now;
        }
        const long long cpu = cpuTicks(pid) - cpu0;
        std::printf("idle   %3d-%3d s: CPU %lld ticks = %.3f %% of a core (on-CPU %.1f ms = %.4f %%); context "
                    "switches %lld voluntary (%.2f/s), %lld involuntary; %lld threads\n",
                    minute * 60, minute * 60 + 60, cpu, 100.0 * double(cpu) / double(tick) / 60.0,
                    double(sum.runNs) / 1e6, 100.0 * double(sum.runNs) / 60e9, sum.voluntary,
                    double(sum.voluntary) / 60.0, sum.involuntary, (long long)last.size());
        std::fflush(stdout);
    }
}

void memory(const QString& folder) {
    const QString root = folder + "/memory";
    const QProcessEnvironment env = homeEnvironment(root);
    QProcess fill;
    QProcessEnvironment fillEnv = env;
    fillEnv.insert("VIMO_BENCH_ITEMS", "10000");
    fillEnv.insert("VIMO_BENCH_QUERIES", "1");
    fill.setProcessEnvironment(fillEnv);
    fill.start(QCoreApplication::applicationDirPath() + "/bench_history", {root + "/data/app.vimo.Vimo"});
    fill.waitForFinished(600000);

    Child vimo(QStringLiteral(VIMO_BINARY), {}, env);
    const qint64 pid = vimo.process.processId();
    long long peakAnon = 0, peakFile = 0;
    QByteArray status;
    QElapsedTimer t;
    t.start();
    bool running = false;
    while (t.elapsed() < 15000) {
        const QByteArray now = readFile(QStringLiteral("/proc/%1/status").arg(pid));
        if (!now.isEmpty())
            status = now;
        peakAnon = std::max(peakAnon, statusField(status, "RssAnon"));
        peakFile = std::max(peakFile, statusField(status, "RssFile"));
        vimo.output += vimo.process.readAll();
        running = running || vimo.output.contains("Vimo is running");
        vimo.process.waitForReadyRead(2);
    }
    std::printf("memory 10,000 items%s: at 15 s RssAnon %.1f MiB, RssFile %.1f MiB; peaks RssAnon %.1f MiB, "
                "RssFile %.1f MiB, VmHWM %.1f MiB\n",
                running ? "" : " (not running!)", double(statusField(status, "RssAnon")) / 1024.0,
                double(statusField(status, "RssFile")) / 1024.0, double(peakAnon) / 1024.0, double(peakFile) / 1024.0,
                double(statusField(status, "VmHWM")) / 1024.0);
    if (!running)
        std::printf("%s\n", vimo.output.constData());
    std::fflush(stdout);
}

// What else the machine is doing: the load average, printed beside each part.
void printLoad(const char* part) {
    std::printf("load   %s: %s", part, readFile(QStringLiteral("/proc/loadavg")).constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList parts = app.arguments().mid(1);
    if (parts.isEmpty())
        parts = {"rates", "latency", "idle", "memory"};
    QTemporaryDir folder;

    if (parts.contains("rates") || parts.contains("latency")) {
        auto root = std::make_unique<CompositionRoot>();
        Captures captures;
        root->pipeline().setOnCapture([&captures](const CaptureEvent& event) {
            const long long at = monotonicNs();
            std::lock_guard lock(captures.mutex);
            captures.entries.append({event.outcome.item.title, at});
        });
        spin([] { return false; }, 1000); // the engine settles
        if (parts.contains("rates")) {
            printLoad("rates, fresh");
            rates(*root, captures, "fresh");
        }
        if (parts.contains("latency")) {
            printLoad("latency");
            latency(captures, folder.path());
        }
        if (parts.contains("rates")) {
            SystemIdleTime idleTime;
            std::printf("rates: waiting until the X server has seen no input for 61 s\n");
            std::fflush(stdout);
            spin([&] { return idleTime.secondsSinceLastInput() >= 61; }, 120000);
            printLoad("rates, idle");
            rates(*root, captures, "idle");
        }
        root->pipeline().setOnCapture({});
        root.reset();
    }
    if (parts.contains("idle")) {
        printLoad("idle");
        idle(folder.path());
    }
    if (parts.contains("memory")) {
        printLoad("memory");
        memory(folder.path());
    }
    printLoad("end");
    return 0;
}
