/*
 * Keeps each setting in a file of its own, named after its key, in one private folder. Each
 * operation checks the key, opens the folder and reaches the file through that descriptor, so its
 * steps act on the same folder even if the path changes. A write goes to a temporary file that is
 * flushed and then renamed over the old value, so a reader gets either the old bytes or the new
 * ones whole. A missing folder or file reads as absent, and removing it is no error.
 */
#include "Store/FileUserDefaults.h"

#include "Core/FileIO.h"
#include "Core/Identifier.h"
#include "Core/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimo {

namespace {

// Takes the error number by value, because building the message may change errno.
[[noreturn]] void fail(const char* what, const QString& key, int error) {
    throw UserDefaultsError(QStringLiteral("%1 \"%2\": %3")
                                .arg(QLatin1String(what), key, QString::fromLocal8Bit(std::strerror(error)))
                                .toStdString());
}

// The key becomes a file name, so this runs before it is used to open or remove anything.
void checkKey(const QString& key) {
    if (!UserDefaults::isValidKey(key))
        throw UserDefaultsError("Not a usable settings key");
}

// Owns one file descriptor and closes it on every way out, exceptions included; -1 stands for
// none.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void adopt(int fd) {
        reset();
        fd_ = fd;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Closing a file that was written is where some file systems report a failed write.
    int closeChecked() {
        // The descriptor is forgotten even when close fails: its number may already be in use
        // elsewhere, and a second close would hit that file.
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Opens the folder itself, never through a link, and only when it belongs to us.
int openFolder(const QByteArray& path, const QString& key) {
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // errno stays as open left it, since callers use it to tell a missing folder from a real
    // failure. A folder with another owner throws instead.
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid()) {
        ::close(fd);
        fail("The settings folder is not ours for", key, EPERM);
    }
    return fd;
}

} // namespace

FileUserDefaults::FileUserDefaults() : FileUserDefaults(defaultFolder()) {}

FileUserDefaults::FileUserDefaults(QString folder) : folder_(std::move(folder)) {}

QString FileUserDefaults::defaultFolder() {
    return xdg::configHome() + QLatin1Char('/') + bundleIdentifier();
}

std::optional<QByteArray> FileUserDefaults::data(const QString& key) const {
    checkKey(key);
    Fd dir(openFolder(QFile::encodeName(folder_), key));
    if (!dir) {
        // Nothing has been stored yet; reading does not create the folder.
        if (errno == ENOENT)
            return std::nullopt;
        fail("Cannot open the settings folder for", key, errno);
    }
    // O_NONBLOCK keeps a planted FIFO from hanging the open; it is refused just below.
    Fd file(::openat(dir.get(), key.toUtf8().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        if (errno == ENOENT)
            return std::nullopt;
        fail("Cannot open the stored value", key, errno);
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        fail("Cannot inspect the stored value", key, errno);
    if (!S_ISREG(st.st_mode))
        fail("The stored value is not a regular file:", key, EINVAL);

    QByteArray bytes;
    // The size is only a hint for the allocation; the loop below reads until the end of the file.
    bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            fail("Cannot read the stored value", key, errno);
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

void FileUserDefaults::setData(const QString& key, const QByteArray& value) {
    checkKey(key);
    const QByteArray folder = QFile::encodeName(folder_);
    const QString parent = QFileInfo(folder_).path();
    if (!QDir().mkpath(parent))
        fail("Cannot create the folder for", key, EACCES);
    // An existing entry is accepted here, because openFolder then checks that it is a real folder
    // and ours.
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        fail("Cannot create the settings folder for", key, errno);
    Fd dir(openFolder(folder, key));
    if (!dir)
        fail("Cannot open the settings folder for", key, errno);
    struct stat st {};
    // mkdir leaves the mode of an existing folder alone, so one with 0755, say, is narrowed to
    // 0700 here.
    if (::fstat(dir.get(), &st) == 0 && (st.st_mode & 07777) != 0700 && ::fchmod(dir.get(), 0700) != 0)
        fail("Cannot make the settings folder private for", key, errno);

    // Temporary names start with "." so that no key can ever name one.
    const QByteArray name = key.toUtf8();
    QByteArray temp;
    Fd file;
    // O_EXCL refuses a name that is already taken, and only then is another random one tried, up
    // to 16 times. Any other error ends the write at once.
    for (int attempt = 0; attempt < 16 && !file; ++attempt) {
        temp = '.' + name + ".tmp-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        file.adopt(::openat(dir.get(), temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file && errno != EEXIST)
            fail("Cannot create a temporary file for", key, errno);
    }
    if (!file)
        fail("Cannot create a temporary file for", key, EEXIST);

    // For failures between creating the temporary file and renaming it: removes that file, then
    // throws. The error arrives by value, so the cleanup calls cannot overwrite it.
    auto abandon = [&](const char* what, int error) {
        file.reset();
        ::unlinkat(dir.get(), temp.constData(), 0);
        fail(what, key, error);
    };
    // The umask may have taken bits off; the file is exactly 0600 either way.
    if (::fchmod(file.get(), 0600) != 0)
        abandon("Cannot set the permissions of", errno);
    if (!fileio::writeAll(file.get(), value))
        abandon("Cannot write", errno);
    // The contents must be on disk before the rename, or a crash could leave the key naming an
    // incomplete file.
    if (::fsync(file.get()) != 0)
        abandon("Cannot flush", errno);
    if (file.closeChecked() != 0)
        abandon("Cannot write", errno);
    // Both names are in the same folder, so the rename replaces the old value in one step.
    if (::renameat(dir.get(), temp.constData(), dir.get(), name.constData()) != 0)
        abandon("Cannot replace", errno);
    // The rename itself must reach the disk, or a crash could bring back the old value.
    if (::fsync(dir.get()) != 0)
        fail("Cannot flush the settings folder for", key, errno);
}

void FileUserDefaults::remove(const QString& key) {
    checkKey(key);
    Fd dir(openFolder(QFile::encodeName(folder_), key));
    if (!dir) {
        if (errno == ENOENT)
            return;
        fail("Cannot open the settings folder for", key, errno);
    }
    // A value that was never stored counts as removed. A link under this name is itself removed,
    // not its target.
    if (::unlinkat(dir.get(), key.toUtf8().constData(), 0) != 0 && errno != ENOENT)
        fail("Cannot remove", key, errno);
    ::fsync(dir.get());
}

} // namespace vimo
