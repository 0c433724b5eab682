#pragma once

#include <QByteArray>
#include <sys/types.h>

// The small POSIX steps behind every file this program writes atomically (temporary file, fsync, rename).
namespace vimo::fileio {

// Writes every byte, retrying after signals. False on any other error, with errno set.
bool writeAll(int fd, const char* data, qsizetype size);
inline bool writeAll(int fd, const QByteArray& bytes) {
    return writeAll(fd, bytes.constData(), bytes.size());
}

// Makes a rename or unlink in the folder at `path` (encoded) durable. False on error, with errno set.
bool syncDirectory(const QByteArray& path);

// Gives the entry at `path` (encoded, links followed) the permission bits `mode` unless it has them already: an
// intact folder on a read-only file system, where every chmod fails, is not refused for nothing. False on error,
// with errno set.
bool ensureMode(const QByteArray& path, mode_t mode);

// The chmod that ensureMode calls; tests put in one that refuses, as a read-only file system does. Returns the
// previous one.
using ChmodFunction = int (*)(const char* path, mode_t mode);
ChmodFunction exchangeChmodForTesting(ChmodFunction chmod);

} // namespace vimo::fileio
