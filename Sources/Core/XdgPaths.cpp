/*
 * Works out the XDG base directories from the environment and provides folders closed to other
 * users. The base-directory functions go through fromEnv with a fallback under home() and neither
 * create nor check anything on disk. The private-folder functions do touch the disk, and examine
 * the folder with lstat before they report success.
 */
#include "Core/XdgPaths.h"

#include "Core/FileIO.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vimo::xdg {

namespace {

QString home() {
    const QByteArray h = qgetenv("HOME");
    return h.isEmpty() ? QDir::homePath() : QString::fromLocal8Bit(h);
}

QString fromEnv(const char* name, const QString& fallback) {
    const QByteArray v = qgetenv(name);
    // Relative values are invalid under the XDG base-directory rules and must be ignored.
    if (!v.isEmpty() && v.startsWith('/'))
        return QString::fromLocal8Bit(v);
    return fallback;
}

// lstat does not follow links, so a symbolic link fails S_ISDIR even when it points to a directory
// of ours. A group or other permission bit fails too: 0750 & 0077 leaves 0050.
bool isPrivateDirOwnedByUs(const QByteArray& path) {
    struct stat st {};
    if (lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 0077) == 0;
}

} // namespace

QString dataHome() {
    return fromEnv("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
}
QString configHome() {
    return fromEnv("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
}
QString cacheHome() {
    return fromEnv("XDG_CACHE_HOME", home() + QStringLiteral("/.cache"));
}

QStringList dataDirs() {
    QStringList dirs{dataHome()};
    QString raw = QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS"));
    if (raw.isEmpty())
        raw = QStringLiteral("/usr/local/share:/usr/share");
    // The first mention keeps its place: "/usr/share:rel:/usr/share" adds /usr/share once and
    // drops the relative entry.
    for (const QString& d : raw.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (d.startsWith(QLatin1Char('/')) && !dirs.contains(d))
            dirs.append(d);
    return dirs;
}

QString privateRuntimeDir() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && isPrivateDirOwnedByUs(runtime))
        return QString::fromLocal8Bit(runtime);
    const QString fallback = QDir::tempPath() + QStringLiteral("/vimo-") + QString::number(getuid());
    const QByteArray path = QFile::encodeName(fallback);
    // EEXIST is expected when an earlier run made the folder; the check below then decides.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Someone else may have made the name first: only a real directory of ours, closed to others, will do.
    if (!isPrivateDirOwnedByUs(path))
        return {};
    return fallback;
}

bool makePrivateDirectory(const QString& path, unsigned mode) {
    if (!QDir().mkpath(path))
        return false;
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    // mkpath also succeeds for a path that already exists, so a link in last place is refused
    // here, before the mode is set.
    if (lstat(p.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return fileio::ensureMode(p, mode);
}

} // namespace vimo::xdg
