#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <optional>

// Small readers shared by the tolerant decoders of the settings record and its parts. Each answers "absent" for a
// value it cannot read, so the caller decides what falls back to what.
namespace vimo::json {

// A JSON number that is a whole number. Whole numbers beyond the 64-bit range saturate to its ends (a hand-written
// 1e300 means "very large", not "unreadable"); fractions such as 3.7, and every non-number, are unreadable.
std::optional<qint64> readInt64(const QJsonValue& value);
std::optional<bool> readBool(const QJsonValue& value);
std::optional<QString> readString(const QJsonValue& value);

// Parses a document like QJsonDocument::fromJson, except that a number too large or too small for a double
// (1e400, 1e-400) is read as the largest finite value of its sign, or as 0, instead of failing the whole document.
// Returns a null document when the bytes are not JSON.
QJsonDocument parseDocument(const QByteArray& bytes);

} // namespace vimo::json
