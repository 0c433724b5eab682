#include "XTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

namespace vimo::test {

QByteArray runTool(const QString& program, const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return {};
    if (!input.isNull())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return p.readAllStandardOutput();
}

ClientProcess::~ClientProcess() {
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
}

QByteArray ClientProcess::output() {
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

} // namespace vimo::test
