/*
 * Stores each account's bytes in a file of their own through POSIX calls. write() fills a
 * temporary file, syncs it, renames it over the target and then syncs the folder, so a reader
 * opening the target gets either the old content or the new, whole. read() reports a missing file
 * as nullopt and remove() accepts one as already done, while their other failures are thrown with
 * the errno. Paths come from fileFor(), which rejects unsuitable account names first. No lock or
 * descriptor is kept between calls.
 */
#include "Engine/Secrets/FileKeyStore.h"

#include "Core/FileIO.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimo {

namespace {

QString errnoText(int e) {
    return QString::fromLocal8Bit(std::strerror(e));
}

// Takes the error number by value because building the message may itself change errno.
[[noreturn]] void fail(const QString& what, int e) {
    throw FileKeyStoreError(what + QStringLiteral(": ") + errnoText(e), e);
}

// Closes a descriptor on every path out.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    // Gives up ownership so that write() can close the descriptor and see the result; the
    // destructor then finds -1 and doesn't close it twice.
    int release() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

// mkdir -p where each folder this call creates gets 0700; folders that already exist keep their mode.
void makeDirectories(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            throw FileKeyStoreError(QStringLiteral("key folder is not a directory"), ENOTDIR);
        return;
    }
    if (errno != ENOENT)
        fail(QStringLiteral("cannot stat key folder"), errno);
    // Parents come first: for /a/b/c with only /a present, the recursion returns at /a, then /a/b
    // and /a/b/c are made. A slash at 0 or none at all ends the climb.
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0)
        makeDirectories(path.left(slash));
    // EEXIST is accepted because the folder may have been created by someone else since the stat
    // above.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("cannot create key folder"), errno);
    // The umask may have taken bits away; 0700 is what the folder must have.
    if (::chmod(path.constData(), 0700) != 0)
        fail(QStringLiteral("cannot set key folder permissions"), errno);
}

void syncDirectory(const QByteArray& dir) {
    if (!fileio::syncDirectory(dir))
        fail(QStringLiteral("cannot sync key folder"), errno);
}

} // namespace

FileKeyStoreError::FileKeyStoreError(const QString& what, int errorNumber)
    : KeyStoreError(what.toStdString()), errorNumber_(errorNumber) {}

FileKeyStore::FileKeyStore(QString directory) : directory_(std::move(directory)) {
    // "/data//" becomes "/data", while a lone "/" stays. Stores given either spelling of a folder
    // therefore compare equal.
    while (directory_.size() > 1 && directory_.endsWith(QLatin1Char('/')))
        directory_.chop(1);
}

QString FileKeyStore::fileFor(const QString& account) const {
    // The account becomes a file name: it must stay one name inside the folder.
    if (account.isEmpty() || account.contains(QLatin1Char('/')) || account.contains(QChar(0)) ||
        account.startsWith(QLatin1Char('.')))
        throw FileKeyStoreError(QStringLiteral("invalid key account name"), EINVAL);
    return directory_ + QLatin1Char('/') + account + QStringLiteral(".key");
}

bool FileKeyStore::exists(const QString& account) const {
    struct stat st {};
    // lstat looks at the name itself, so a dangling link counts as present. Any lstat failure
    // reads as false, not just a missing file.
    return ::lstat(QFile::encodeName(fileFor(account)).constData(), &st) == 0;
}

std::optional<QByteArray> FileKeyStore::read(const QString& account) {
    const QByteArray path = QFile::encodeName(fileFor(account));
    // O_NOFOLLOW turns a link in the last path component into ELOOP. O_NONBLOCK keeps the open
    // from waiting for a writer when the name is a FIFO, which the file type check below then
    // rejects.
    Fd f{::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
    if (f.fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        if (errno == ELOOP)
            throw FileKeyStoreError(QStringLiteral("key file is a symbolic link; refusing to read it"), ELOOP);
        fail(QStringLiteral("cannot open key file"), errno);
    }
    struct stat st {};
    // Asks the descriptor, not the path, so the file checked is the file read even if the name is
    // replaced meanwhile.
    if (::fstat(f.fd, &st) != 0)
        fail(QStringLiteral("cannot stat key file"), errno);
    if (!S_ISREG(st.st_mode))
        throw FileKeyStoreError(QStringLiteral("key file is not a regular file"), EINVAL);

    QByteArray out;
    // With the full size reserved, append() need not reallocate and leave unwiped key bytes in
    // freed memory, as long as the file doesn't grow while it is read.
    out.reserve(qsizetype(st.st_size));
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, since later calls may overwrite errno.
            const int e = errno;
            OPENSSL_cleanse(out.data(), out.size());
            OPENSSL_cleanse(buffer, sizeof buffer);
            fail(QStringLiteral("cannot read key file"), e);
        }
        // End of file. An empty key file therefore gives an empty array, not nullopt, and so isn't
        // mistaken for a missing key.
        if (n == 0)
            break;
        out.append(buffer, n);
    }
    OPENSSL_cleanse(buffer, sizeof buffer);
    return out;
}

void FileKeyStore::write(const QByteArray& bytes, const QString& account) {
    const QString target = fileFor(account);
    const QByteArray dir = QFile::encodeName(directory_);
    makeDirectories(dir);

    // A fresh name in the same folder, created exclusively at 0600, so the bytes are never readable by others,
    // not even for a moment, and the rename below replaces the old key in one step.
    QByteArray temp;
    Fd f;
    // A name already taken gets a new random suffix, up to 16 tries; any other error ends the loop
    // at once.
    for (int attempt = 0; attempt < 16 && f.fd < 0; ++attempt) {
        temp = QFile::encodeName(directory_ + QStringLiteral("/.") + account + QStringLiteral(".key.tmp-") +
                                 QString::number(QRandomGenerator::system()->generate64(), 16));
        f.fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (f.fd < 0 && errno != EEXIST)
            fail(QStringLiteral("cannot create key file"), errno);
    }
    if (f.fd < 0)
        fail(QStringLiteral("cannot create key file"), EEXIST);

    try {
        // The umask can only have taken bits away; make it exactly 0600 when it did.
        struct stat st {};
        if (::fstat(f.fd, &st) != 0)
            fail(QStringLiteral("cannot stat key file"), errno);
        if ((st.st_mode & 07777) != 0600 && ::fchmod(f.fd, 0600) != 0)
            fail(QStringLiteral("cannot set key file permissions"), errno);
        if (!fileio::writeAll(f.fd, bytes))
            fail(QStringLiteral("cannot write key file"), errno);
        // Has to precede the rename, or a crash could leave the target name on content that had
        // not reached the disk.
        if (::fsync(f.fd) != 0)
            fail(QStringLiteral("cannot sync key file"), errno);
        // Closed by hand because close can report a late write error, which the destructor would
        // drop.
        if (::close(f.release()) != 0)
            fail(QStringLiteral("cannot close key file"), errno);
        if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0)
            fail(QStringLiteral("cannot move key file into place"), errno);
    } catch (...) {
        ::unlink(temp.constData());
        // Each throw in the block happens without a completed rename, so a previous key file is
        // still in place.
        throw;
    }
    // The rename is a change to the folder and survives a power loss only once the folder is
    // synced. If this throws, the new key is already under its final name.
    syncDirectory(dir);
}

void FileKeyStore::remove(const QString& account) {
    // unlink removes a link itself, never what it points to.
    if (::unlink(QFile::encodeName(fileFor(account)).constData()) != 0) {
        if (errno == ENOENT)
            return;
        fail(QStringLiteral("cannot delete key file"), errno);
    }
    // Without the sync, a crash could bring the deleted name back.
    syncDirectory(QFile::encodeName(directory_));
}

} // namespace vimo
