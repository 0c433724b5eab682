#pragma once

#include <QByteArray>

// The small POSIX steps behind every file this program writes atomically (temporary file, fsync, rename).
namespace vimo::fileio {

// Writes every byte, retrying after signals. False on any other error, with errno set.
bool writeAll(int fd, const char* data, qsizetype size);
inline bool writeAll(int fd, const QByteArray& bytes) {
    return writeAll(fd, bytes.constData(), bytes.size());
}

// Makes a rename or unlink in the folder at `path` (encoded) durable. False on error, with errno set.
bool syncDirectory(const QByteArray& path);

} // namespace vimo::fileio
