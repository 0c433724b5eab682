#pragma once

#include <QByteArray>
#include <QString>

namespace vimo {

// The identity of a clip in the history: SHA-256 of its first representation's bytes.
namespace ContentHasher {

// 64 lowercase hexadecimal characters.
QString hash(const QByteArray& data);

// Drops one final CR LF, CR or LF, so a text copied with or without its line end is the same clip.
QByteArray trimmingOneTrailingNewline(const QByteArray& data);

} // namespace ContentHasher
} // namespace vimo
