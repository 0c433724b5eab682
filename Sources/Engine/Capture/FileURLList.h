#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace vimo {

// Several copied files travel as one "public.file-url" representation: their URLs, one per line.
namespace FileURLList {

// The non-empty lines, trimmed of spaces and tabs; invalid UTF-8 gives no lines. Lines are not checked to be URLs.
QList<QString> split(const QByteArray& data);
QByteArray joined(const QList<QString>& urls);

// "report.pdf", or "report.pdf and 2 more", from the first entry that is a file URL with a name; cut to maxLength
// characters. Absent when no entry qualifies.
std::optional<QString> title(const QList<QString>& urls, qsizetype maxLength);

// The decoded last path component of a file URL, or absent when the string is not one or has no name.
std::optional<QString> fileName(const QString& url);

} // namespace FileURLList
} // namespace vimo
