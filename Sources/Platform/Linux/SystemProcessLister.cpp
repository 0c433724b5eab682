/*
 * Reads process names from a proc tree whose root the caller can replace. processName tries the
 * exe link, then argv[0], then comm, and both the full listing and the single lookup build on it.
 * A process can vanish between two reads: a failed read moves on to the next source, and a process
 * left without a name is skipped or reported absent. bundleID stays empty in the results.
 */
#include "Platform/Linux/SystemProcessLister.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vimo {

namespace {

bool validPid(qint64 pid) {
    return pid >= 1 && pid <= 2147483647;
}

QString baseName(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// A file that cannot be opened gives an empty array, just like an empty file, so callers need one
// check for both.
QByteArray readSmallFile(const QString& path, qint64 max = 4096) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(max);
}

} // namespace

std::optional<QString> SystemProcessLister::executableName(qint64 pid, const QString& procRoot) {
    if (!validPid(pid))
        return std::nullopt;
    QString target = QFile::symLinkTarget(procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/exe"));
    if (target.isEmpty())
        return std::nullopt;
    // The kernel marks a replaced or removed binary; the name is still the program's.
    if (target.endsWith(QStringLiteral(" (deleted)")))
        target.chop(10);
    const QString name = baseName(target);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> SystemProcessLister::processName(qint64 pid, const QString& procRoot) {
    if (!validPid(pid))
        return std::nullopt;
    if (std::optional<QString> exe = executableName(pid, procRoot))
        return exe;
    const QString dir = procRoot + QLatin1Char('/') + QString::number(pid);
    const QByteArray cmdline = readSmallFile(dir + QStringLiteral("/cmdline"));
    // Arguments are separated by NUL bytes: "/usr/bin/foo\0-x\0" gives "/usr/bin/foo" and then the
    // name "foo". Without a NUL the whole content counts as argv[0].
    const QByteArray argv0 = cmdline.left(cmdline.indexOf('\0') < 0 ? cmdline.size() : cmdline.indexOf('\0'));
    if (!argv0.isEmpty()) {
        const QString name = baseName(QString::fromUtf8(argv0));
        if (!name.isEmpty())
            return name;
    }
    // Kernel threads end up here, having no executable and an empty cmdline. The trim removes
    // comm's closing line feed.
    const QByteArray comm = readSmallFile(dir + QStringLiteral("/comm")).trimmed();
    if (!comm.isEmpty())
        return QString::fromUtf8(comm);
    return std::nullopt;
}

std::optional<RunningProcess> SystemProcessLister::process(qint64 pid, const QString& procRoot) {
    std::optional<QString> name = processName(pid, procRoot);
    if (!name)
        return std::nullopt;
    return RunningProcess{std::nullopt, std::move(name)};
}

QList<RunningProcess> SystemProcessLister::runningProcesses(const QString& procRoot) {
    QList<RunningProcess> result;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        // The folder also holds entries such as "sys"; only numeric names are processes.
        if (!numeric || pid < 1)
            continue;
        if (std::optional<QString> name = processName(pid, procRoot))
            result.append(RunningProcess{std::nullopt, std::move(name)});
    }
    return result;
}

} // namespace vimo
