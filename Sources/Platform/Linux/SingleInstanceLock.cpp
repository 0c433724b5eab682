/*
 * Takes an exclusive, non-blocking flock on a file during construction and keeps the descriptor
 * open for the object's life, since closing it releases the lock. The constructor ends in one of
 * three states: acquired, heldByAnother with the holder's pid where it can be read, or unavailable
 * with an error text. Only acquired leaves the descriptor open.
 */
#include "Platform/Linux/SingleInstanceLock.h"

#include "Core/Identifier.h"
#include "Core/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimo {

QString SingleInstanceLock::fileName() {
    return bundleIdentifier() + QStringLiteral(".lock");
}

SingleInstanceLock::SingleInstanceLock(QString directory) {
    if (directory.isEmpty())
        directory = xdg::privateRuntimeDir();
    if (directory.isEmpty()) {
        error_ = QStringLiteral("no private runtime folder");
        return;
    }
    path_ = QDir(directory).filePath(fileName());
    const QByteArray native = QFile::encodeName(path_);
    fd_ = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // On a read-only file system an existing lock file still takes the lock; it only cannot name its holder.
    if (fd_ < 0 && errno == EROFS)
        fd_ = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    struct stat st {};
    // Checked on the open descriptor, not on the path, so the file examined is the very one that
    // gets locked.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        error_ = QStringLiteral("the lock file is not a plain file of this user");
        ::close(fd_);
        fd_ = -1;
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            state_ = State::heldByAnother;
            char buffer[32] = {};
            const ssize_t n = ::pread(fd_, buffer, sizeof buffer - 1, 0);
            bool ok = false;
            // Content such as "4242\n" trims to 4242; an empty or non-numeric file leaves the
            // holder absent.
            const qint64 pid = n > 0 ? QByteArray(buffer, int(n)).trimmed().toLongLong(&ok) : 0;
            if (ok && pid > 0)
                holder_ = pid;
        } else {
            error_ = QString::fromLocal8Bit(std::strerror(err));
        }
        ::close(fd_);
        fd_ = -1;
        return;
    }
    state_ = State::acquired;
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Truncating first drops the tail of a longer earlier pid: "77\n" written over "12345\n" would
    // leave "77\n45\n".
    if (::ftruncate(fd_, 0) == 0)
        (void)!::pwrite(fd_, pid.constData(), size_t(pid.size()), 0);
}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace vimo
