#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <memory>

namespace vimo::test {

// A private home (HOME and the XDG folders) for one or more runs of the real program.
struct ProgramHome {
    explicit ProgramHome(const QString& root);
    QString root;
    QString dataDirectory() const; // where the history lives
    QProcessEnvironment environment() const;
};

// One run of the `vimo` binary with its output collected.
class ProgramRun {
public:
    explicit ProgramRun(const ProgramHome& home, const QStringList& arguments = {});
    explicit ProgramRun(const QProcessEnvironment& environment, const QStringList& arguments = {});
    ~ProgramRun();

    bool waitForOutput(const QString& text, int timeoutMs = 30000);
    bool waitForExit(int timeoutMs = 30000);
    void terminate(); // SIGTERM
    QString output();
    QProcess& process() { return *process_; }

private:
    std::unique_ptr<QProcess> process_;
    QString output_;
};

// Runs a helper tool to its end; its standard output.
QString runTool(const QString& program, const QStringList& args, const QByteArray& input = {});

} // namespace vimo::test
