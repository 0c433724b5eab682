/*
 * Chooses the folders for the history and for throw-away stores, and deletes the throw-away ones.
 * Both public removals end in removeAt, which names each entry relative to an open parent folder,
 * so a path changed meanwhile cannot redirect a deletion. The stale sweep goes by name prefix
 * alone, so it has to run before this session creates a fallback store of its own.
 */
#include "Store/EngineDirectories.h"

#include "Core/Identifier.h"
#include "Core/XdgPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QUuid>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vimo::EngineDirectories {

namespace {

// Deeper than any store we make; the bound keeps a hostile tree from exhausting the stack.
constexpr int kMaxDepth = 64;

// Removes one entry of the open folder `parent`, children first, since only an empty folder can be
// unlinked. An entry that is already gone counts as removed.
bool removeAt(int parent, const QByteArray& name, int depth) {
    struct stat st {};
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // A link also ends here, because its own type was read: the link goes and its target stays.
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT;
    // The top entry has depth 0, so folders at depths 0 to 63 are opened and one at 64 makes the
    // removal fail.
    if (depth >= kMaxDepth)
        return false;

    // O_NOFOLLOW and the inode check make sure we descend into the folder we looked at, not a link swapped in.
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        ::close(fd);
        return false;
    }
    // On success the stream owns the descriptor and closedir closes it; on failure it is still
    // ours to close.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // The names are collected first, so that deleting does not disturb the listing under way.
    QList<QByteArray> children;
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray child(entry->d_name);
        if (child != "." && child != "..")
            children.append(child);
    }
    bool ok = true;
    // The call stands before `&& ok`, so the remaining children are still removed after one fails.
    for (const QByteArray& child : children)
        ok = removeAt(::dirfd(dir), child, depth + 1) && ok;
    ::closedir(dir);
    return ok && (::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

} // namespace

QString fallbackParentDirectory() {
    return xdg::privateRuntimeDir();
}

QString makeDataDirectory(bool isUITesting) {
    if (!isUITesting)
        return xdg::dataHome() + QLatin1Char('/') + bundleIdentifier();
    const QString parent = fallbackParentDirectory();
    if (parent.isEmpty())
        throw std::runtime_error("no private folder for the test history");
    const QString dir =
        parent + QLatin1Char('/') + QLatin1String(kUITestsPrefix) + QString::number(QCoreApplication::applicationPid());
    // Process ids are reused, so an earlier run may have left a folder of this name.
    removeTreeWithoutFollowingLinks(dir);
    return dir;
}

QString newFallbackStoreDirectory() {
    const QString parent = fallbackParentDirectory();
    if (parent.isEmpty())
        return {};
    return parent + QLatin1Char('/') + QLatin1String(kFallbackPrefix) +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

int removeStaleFallbackStores() {
    const QString parent = fallbackParentDirectory();
    if (parent.isEmpty())
        return 0;
    const int fd = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return 0;
    }
    QList<QByteArray> stale;
    while (dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(kFallbackPrefix) || name.startsWith(kUITestsPrefix))
            stale.append(name);
    }
    int removed = 0;
    for (const QByteArray& name : stale)
        if (removeAt(::dirfd(dir), name, 0))
            ++removed;
    ::closedir(dir);
    return removed;
}

bool removeTreeWithoutFollowingLinks(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    const qsizetype slash = p.lastIndexOf('/');
    // "/a/b" splits into "/a" and "b", "/b" into "/" and "b", and a bare "b" into "." and "b".
    const QByteArray parentPath = slash > 0 ? p.left(slash) : (slash == 0 ? QByteArray("/") : QByteArray("."));
    const QByteArray name = p.mid(slash + 1);
    // A path ending in a slash has no last name and is refused.
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const int parent = ::open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Without a parent folder there is nothing left to remove.
    if (parent < 0)
        return errno == ENOENT;
    const bool ok = removeAt(parent, name, 0);
    ::close(parent);
    return ok;
}

} // namespace vimo::EngineDirectories
