#include "ProgramRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <csignal>

namespace vimo::test {

ProgramHome::ProgramHome(const QString& r) : root(r) {
    for (const char* d : {"home", "config", "data", "cache", "state", "runtime"}) {
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(d));
        QFile::setPermissions(root + QLatin1Char('/') + QLatin1String(d),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

QString ProgramHome::dataDirectory() const {
    return root + QStringLiteral("/data/app.vimo.Vimo");
}

QProcessEnvironment ProgramHome::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", root + "/home");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("XDG_CACHE_HOME", root + "/cache");
    env.insert("XDG_STATE_HOME", root + "/state");
    env.insert("XDG_RUNTIME_DIR", root + "/runtime");
    env.insert("TMPDIR", root + "/runtime");
    env.insert("QT_LOGGING_RULES", "app.vimo.Vimo.*=true");
    env.remove("QT_QPA_PLATFORM");
    return env;
}

ProgramRun::ProgramRun(const ProgramHome& home, const QStringList& arguments)
    : ProgramRun(home.environment(), arguments) {}

ProgramRun::ProgramRun(const QProcessEnvironment& environment, const QStringList& arguments)
    : process_(std::make_unique<QProcess>()) {
    process_->setProcessEnvironment(environment);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(QStringLiteral(VIMO_BINARY), arguments);
    process_->waitForStarted(10000);
}

ProgramRun::~ProgramRun() {
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(10000);
    }
}

QString ProgramRun::output() {
    output_ += QString::fromUtf8(process_->readAll());
    return output_;
}

bool ProgramRun::waitForOutput(const QString& text, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!output().contains(text)) {
        if (process_->state() == QProcess::NotRunning || waited.elapsed() > timeoutMs)
            return output().contains(text);
        process_->waitForReadyRead(100);
        QCoreApplication::processEvents();
    }
    return true;
}

bool ProgramRun::waitForExit(int timeoutMs) {
    const bool done = process_->state() == QProcess::NotRunning || process_->waitForFinished(timeoutMs);
    output();
    return done;
}

void ProgramRun::terminate() {
    if (process_->state() != QProcess::NotRunning)
        ::kill(pid_t(process_->processId()), SIGTERM);
}

QString runTool(const QString& program, const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return {};
    if (!input.isNull()) {
        p.write(input);
        p.waitForBytesWritten(5000);
    }
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace vimo::test
