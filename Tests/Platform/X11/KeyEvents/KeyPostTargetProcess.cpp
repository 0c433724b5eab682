/*
 * Runs the target program, splits its piped output into lines and sends it keys and focus through
 * xdotool. The output is read in one place, waitForLine(): start() uses it to learn the window id
 * and sync() to see its own key come back, while lines passed over on the way collect in seen_.
 * start() must have succeeded before activate(), which needs that id.
 */
#include "KeyPostTargetProcess.h"

#include <QElapsedTimer>

namespace vimo::test {

bool runKeyTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    // Also false when the program could not be started at all.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

KeyPostTargetProcess::~KeyPostTargetProcess() {
    stop();
}

void KeyPostTargetProcess::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool KeyPostTargetProcess::start(const QString& wmClass) {
    QStringList args;
    if (!wmClass.isEmpty())
        args << wmClass;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(VIMO_KEYPOST_TARGET), args);
    if (!process_.waitForStarted(5000))
        return false;
    const std::optional<QString> ready = waitForLine(QStringLiteral("ready "));
    if (!ready)
        return false;
    // Skips the six characters of "ready ". toUInt() gives 0 for text that is no number, and
    // start() then fails.
    window_ = ready->mid(6).toUInt();
    return window_ != 0;
}

bool KeyPostTargetProcess::activate() {
    return runKeyTool(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window_)}) &&
           runKeyTool(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window_)});
}

std::optional<QString> KeyPostTargetProcess::waitForLine(const QString& prefix, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Lines may already sit in QProcess's own buffer, read while an event loop ran (spinUntil does): take
        // them before waiting, since waitForReadyRead only wakes for bytes that are still to come.
        buffer_ += process_.readAllStandardOutput();
        qsizetype nl;
        // An incomplete last line stays in buffer_ until its newline arrives, and lines after a
        // match stay there for the next call.
        while ((nl = buffer_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(buffer_.left(nl));
            buffer_.remove(0, nl + 1);
            if (line.startsWith(prefix))
                return line;
            seen_.append(line);
        }
        // One deadline covers the whole call. It is checked after the buffer is drained, so the
        // last lines of a process that has ended are still found.
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0 || process_.state() == QProcess::NotRunning)
            return std::nullopt;
        process_.waitForReadyRead(int(left));
    }
}

bool KeyPostTargetProcess::sync() {
    // F12 (keycode 96 on the evdev layout) does nothing in the target but report itself.
    if (!runKeyTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F12")}))
        return false;
    // Waiting for the release leaves the F12 press in seen_, so callers have to pick out the
    // keycodes they care about.
    return waitForLine(QStringLiteral("release 96 ")).has_value();
}

} // namespace vimo::test
