/*
 * Wraps POSIX write, fsync and chmod so that each reports failure as false and leaves the cause in
 * errno.
 */
#include "Core/FileIO.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimo::fileio {

namespace {
std::atomic<ChmodFunction> chmodFunction{&::chmod};
} // namespace

bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take only part of the data: after 4096 of 10000 bytes, the next pass starts
        // at byte 4096 with 5904 left.
        data += n;
        size -= n;
    }
    return true;
}

bool syncDirectory(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // close() may overwrite errno, so the value from fsync is kept across it.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

bool ensureMode(const QByteArray& path, mode_t mode) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return false;
    // Compares the permission, setuid, setgid and sticky bits, leaving out the file type also held
    // in st_mode.
    if ((st.st_mode & 07777) == (mode & 07777))
        return true;
    return chmodFunction.load()(path.constData(), mode) == 0;
}

ChmodFunction exchangeChmodForTesting(ChmodFunction chmod) {
    // Null puts the real chmod back.
    return chmodFunction.exchange(chmod ? chmod : &::chmod);
}

} // namespace vimo::fileio
