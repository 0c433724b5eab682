/*
 * Starts and stops the outside programs the X11 tests use, and steps a manual clock past reads
 * that get no answer. The process helpers bound each wait, so a program that hangs does not block
 * a test for good. runPastUnansweredReads ties the parts together: it reads the test client's
 * output on the calling thread while the work runs on another, and turns each "ignored" line into
 * a clock step. The hint table supplies arguments for that same client.
 */
#include "XTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <atomic>
#include <thread>

namespace vimo::test {

QByteArray runTool(const QString& program, const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return {};
    if (!input.isNull())
        p.write(input);
    // Without the end of input, a tool that reads until end of file would run into the timeout
    // below.
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return p.readAllStandardOutput();
}

PrivateXServer::PrivateXServer(const QStringList& disabled) {
    // With -displayfd Xvfb picks a free display number itself and writes it to the given
    // descriptor, here standard output: a line "99" becomes ":99".
    QStringList args{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"};
    for (const QString& extension : disabled)
        args << "-extension" << extension;
    xvfb.start("Xvfb", args);
    while (xvfb.waitForReadyRead(10000) || xvfb.canReadLine()) {
        if (xvfb.canReadLine()) {
            display = ":" + xvfb.readLine().trimmed();
            break;
        }
    }
}

PrivateXServer::~PrivateXServer() {
    xvfb.terminate();
    xvfb.waitForFinished(5000);
}

ClientProcess::~ClientProcess() {
    // The process may be missing or already over.
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
}

QByteArray ClientProcess::output() {
    // Waits briefly for new text. Reading removes it from the buffer, so the next call returns
    // only what came later.
    process->waitForReadyRead(100);
    return process->readAllStandardOutput();
}

std::unique_ptr<ClientProcess> startTestClient(const QStringList& args) {
    auto client = std::make_unique<ClientProcess>();
    client->process = std::make_unique<QProcess>();
    client->process->setProcessChannelMode(QProcess::SeparateChannels);
    client->process->start(QStringLiteral(VIMO_TEST_XCLIENT), args);
    if (!client->process->waitForStarted(10000))
        return client;
    QDeadlineTimer deadline(15000);
    // Also stops when the client exits early; readyLine then holds whatever it printed, perhaps
    // nothing.
    while (!client->process->canReadLine() && !deadline.hasExpired() && client->process->state() == QProcess::Running)
        client->process->waitForReadyRead(100);
    client->readyLine = client->process->readLine().trimmed();
    return client;
}

std::unique_ptr<ClientProcess> startXclipOwner(const QByteArray& data, const QString& target) {
    auto client = std::make_unique<ClientProcess>();
    client->process = std::make_unique<QProcess>();
    QProcess* p = client->process.get();
    // -quiet keeps xclip in the foreground, so the test owns the process and can end it.
    p->start(QStringLiteral("xclip"),
             {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
              target, QStringLiteral("-i")});
    p->waitForStarted(10000);
    p->write(data);
    p->closeWriteChannel();
    return client;
}

bool waitUntil(const std::function<bool()>& condition, int boundMs) {
    return QTest::qWaitFor(condition, boundMs);
}

QList<QByteArray> runPastUnansweredReads(ManualClock& clock, double readTimeout, ClientProcess& owner,
                                         const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    QList<QByteArray> ignored;
    // Holds a line that has arrived only in part until the rest comes.
    QByteArray pending;
    const auto takeLines = [&] {
        pending += owner.process->readAllStandardOutput();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line.startsWith("ignored ")) {
                ignored.append(line.mid(8));
                // One step for each line: the reader waits out one timeout per unanswered request.
                clock.advance(readTimeout);
            }
        }
    };
    for (;;) {
        const qsizetype seen = ignored.size();
        const bool moved = waitUntil([&] {
            takeLines();
            return done || ignored.size() > seen;
        });
        if (done)
            break;
        if (!moved) {
            ignored.append("<stuck>");
            // The worker must end before the join, so the clock leaps ahead until it does.
            while (!waitUntil([&] { return done.load(); }, 1000))
                clock.advance(3600);
            break;
        }
    }
    worker.join();
    // Picks up lines that came in after the last poll.
    takeLines();
    return ignored;
}

const QList<PasswordHintOwner>& passwordHintOwners() {
    // "empty" is a value that was served, "refused" is none at all. The 100000 bytes exceed the
    // client's default threshold and so arrive through INCR.
    static const QList<PasswordHintOwner> owners{
        {"secret", {"-t", "x-kde-passwordManagerHint=secret"}, true},
        {"secret and a newline", {"-t", "x-kde-passwordManagerHint=secret\n"}, true},
        {"accepted", {"-t", "x-kde-passwordManagerHint=accepted"}, false},
        {"empty", {"-z", "x-kde-passwordManagerHint"}, false},
        {"refused", {"-r", "x-kde-passwordManagerHint"}, true},
        {"never answered", {"-h", "x-kde-passwordManagerHint"}, true},
        {"larger than any hint", {"-n", "x-kde-passwordManagerHint=100000"}, true},
    };
    return owners;
}

} // namespace vimo::test
