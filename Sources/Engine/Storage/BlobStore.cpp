/*
 * Keeps payloads as files named by the SHA-256 of their bytes, so equal content with the same
 * extension is stored once. write() fills a temporary file, syncs it and renames it into place,
 * then returns the relative path under which the blob is found again. read() and remove() take
 * such a path and pass it through resolve(), which refuses anything but one plain name. sweep()
 * clears whatever the caller does not list, leftover temporary files included.
 */
#include "Engine/Storage/BlobStore.h"

#include "Core/FileIO.h"
#include "Core/XdgPaths.h"
#include "Engine/Storage/Sql/DatabaseError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimo {

namespace {
QByteArray fs(const QString& path) {
    return QFile::encodeName(path);
}

} // namespace

BlobStore::BlobStore(const QString& directory) : directory_(directory) {
    if (!xdg::makePrivateDirectory(directory_, 0700))
        throw HistoryFileError(HistoryFileError::Code::folderFailed,
                               QStringLiteral("could not create the blob folder"));
}

QString BlobStore::fileExtension(const QString& uti) {
    // The table is allocated once and never freed, so it stays usable while other statics are
    // being destroyed. A type that is not listed falls back to "bin".
    static const QHash<QString, QString>& table = *new QHash<QString, QString>{
        {QStringLiteral("public.png"), QStringLiteral("png")},
        {QStringLiteral("public.tiff"), QStringLiteral("tiff")},
        {QStringLiteral("public.jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("public.heic"), QStringLiteral("heic")},
        {QStringLiteral("public.rtf"), QStringLiteral("rtf")},
        {QStringLiteral("public.html"), QStringLiteral("html")},
        {QStringLiteral("public.utf8-plain-text"), QStringLiteral("txt")},
    };
    return table.value(uti, QStringLiteral("bin"));
}

QString BlobStore::write(const QByteArray& bytes, const QString& uti) const {
    // The extension is part of the name, so the same bytes written as public.png and as
    // public.tiff become two files.
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) +
                         QLatin1Char('.') + fileExtension(uti);
    const QString target = directory_ + QLatin1Char('/') + name;
    struct stat st;
    if (::lstat(fs(target).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return relativePrefix() + name;

    // The temporary file sits in the same folder because rename() replaces atomically only within
    // one file system.
    const QString temp =
        directory_ + QStringLiteral("/.tmp-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const int fd = ::open(fs(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw HistoryFileError(HistoryFileError::Code::writeUnknown, QStringLiteral("could not create a blob file"));
    // The row that names this file may commit only once every byte is on disk.
    const bool written = fileio::writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close() is checked as well, since some file systems report a failed write only then.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(fs(temp).constData());
        throw HistoryFileError(HistoryFileError::Code::writeUnknown, QStringLiteral("could not write a blob file"));
    }
    if (::rename(fs(temp).constData(), fs(target).constData()) != 0) {
        // Taken before unlink() and lstat() can overwrite errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(fs(temp).constData());
        // A regular file under this name stands for the same bytes, so a failed rename then counts
        // as success.
        if (::lstat(fs(target).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            throw HistoryFileError(HistoryFileError::Code::moveFailed,
                                   QStringLiteral("could not put a blob file in place: %1").arg(reason));
    }
    fileio::syncDirectory(fs(directory_)); // best effort: the file itself is already on disk
    return relativePrefix() + name;
}

std::optional<QString> BlobStore::resolve(const QString& relativePath) const {
    // Empty parts are kept so that "/Blobs/x" gives three pieces, as "Blobs/a/b" does, and both
    // are refused; "Blobs/" gives two, the second empty, and is refused below.
    const QStringList pieces = relativePath.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (pieces.size() != 2 || pieces[0] != QLatin1String("Blobs"))
        return std::nullopt;
    const QString& name = pieces[1];
    // A null character would cut the path short in the C calls that receive it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
        return std::nullopt;
    return directory_ + QLatin1Char('/') + name;
}

std::optional<QByteArray> BlobStore::read(const QString& relativePath) const {
    const auto path = resolve(relativePath);
    if (!path)
        return std::nullopt;
    const int fd = ::open(fs(*path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // ELOOP is what O_NOFOLLOW gives for a link; it counts as a missing file, while other
        // errors throw.
        if (errno == ENOENT || errno == ELOOP)
            return std::nullopt;
        throw HistoryFileError(HistoryFileError::Code::readFailed, QStringLiteral("could not open a blob file"));
    }
    struct stat st;
    // Checked on the open descriptor, so the file tested is the file read. A folder can be opened
    // for reading and is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            throw HistoryFileError(HistoryFileError::Code::readFailed, QStringLiteral("could not read a blob file"));
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

void BlobStore::remove(const QString& relativePath) const {
    if (const auto path = resolve(relativePath))
        ::unlink(fs(*path).constData());
}

int BlobStore::sweep(const QSet<QString>& keeping) const {
    int removed = 0;
    try {
        const QStringList names =
            QDir(directory_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            // The set must hold full relative paths, "Blobs/" included; bare names would match
            // nothing and the whole folder would be emptied.
            if (keeping.contains(relativePrefix() + name))
                continue;
            const QByteArray path = fs(directory_ + QLatin1Char('/') + name);
            struct stat st;
            if (::lstat(path.constData(), &st) != 0)
                continue;
            // A link to a folder is unlinked, not entered, because lstat() describes the link
            // itself.
            const bool gone = S_ISDIR(st.st_mode) ? QDir(QFile::decodeName(path)).removeRecursively()
                                                  : ::unlink(path.constData()) == 0;
            if (gone)
                ++removed;
        }
    } catch (...) {
    }
    return removed;
}

} // namespace vimo
