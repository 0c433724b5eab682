#pragma once

#include "Support/ManualClock.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <functional>
#include <memory>

namespace vimo::test {

// Runs a tool to its end and returns its standard output.
QByteArray runTool(const QString& program, const QStringList& args, const QByteArray& input = QByteArray());

// Starts the test X client (or another program) and waits for its "ready" line; the first line is returned in
// `readyLine`. The process is killed when the returned object goes away.
struct ClientProcess {
    std::unique_ptr<QProcess> process;
    QByteArray readyLine;
    ~ClientProcess();
    qint64 pid() const { return process ? process->processId() : 0; }
    // Everything it printed after the ready line so far.
    QByteArray output();
};
std::unique_ptr<ClientProcess> startTestClient(const QStringList& args);

// Starts xclip as a clipboard owner of `data` under `target`; returns once xclip is running (not necessarily
// owning yet: wait for the change count).
std::unique_ptr<ClientProcess> startXclipOwner(const QByteArray& data,
                                               const QString& target = QStringLiteral("UTF8_STRING"));

// A second X server of the test's own, which it may end, without the extensions it is told to leave out. `display`
// is empty when it did not start.
struct PrivateXServer {
    QProcess xvfb;
    QByteArray display;
    explicit PrivateXServer(const QStringList& disabled = {});
    ~PrivateXServer();
};

// Polls `condition` while the event loop runs, for at most a generous bound; true when it came true.
bool waitUntil(const std::function<bool()>& condition, int boundMs = 15000);

// Runs `work` on another thread against an owner from startTestClient that leaves some requests unanswered: each
// "ignored NAME" it reports moves `clock` on by `readTimeout`, the wait that read would have cost. Returns the names
// left unanswered, in order; "<stuck>" is added when `work` neither ends nor meets a new unanswered request within
// the generous bound (the clock is then moved on until it ends).
QList<QByteArray> runPastUnansweredReads(ManualClock& clock, double readTimeout, ClientProcess& owner,
                                         const std::function<void()>& work);

// Owners of a text with a password-manager hint: the test client's arguments for the hint and whether it conceals.
// Only a hint that reads as another value than "secret" leaves the text unconcealed.
struct PasswordHintOwner {
    const char* name;
    QStringList hint;
    bool concealed;
};
const QList<PasswordHintOwner>& passwordHintOwners();

} // namespace vimo::test

#include <QString>
#include <ostream>
// Readable QString values in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
