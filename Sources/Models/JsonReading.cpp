#include "Models/JsonReading.h"

#include <QJsonParseError>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vimo::json {

std::optional<qint64> readInt64(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() reads integers exactly (no trip through double) and refuses fractions and out-of-range values;
    // asking with two different fallbacks tells a real result from a refusal.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a == b)
        return a;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d)
        return std::nullopt;
    // A whole number outside the 64-bit range.
    return d > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

std::optional<bool> readBool(const QJsonValue& value) {
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QString> readString(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

namespace {

bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Strict JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(const QByteArray& t) {
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i > start;
    };
    if (i < n && t[i] == '-')
        ++i;
    if (i < n && t[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < n && t[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

} // namespace

QJsonDocument parseDocument(const QByteArray& bytes) {
    QByteArray text = bytes;
    // Each round mends one number; the bound keeps a hostile file from making this quadratic for long.
    for (int round = 0; round < 64; ++round) {
        QJsonParseError error{};
        QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error == QJsonParseError::NoError)
            return doc;
        if (error.error != QJsonParseError::IllegalNumber)
            return {};
        // The parser stops just after the number it could not represent.
        const qsizetype end = error.offset;
        if (end <= 0 || end > text.size())
            return {};
        qsizetype start = end;
        while (start > 0 && isNumberChar(text[start - 1]))
            --start;
        const QByteArray token = text.mid(start, end - start);
        if (!isJsonNumber(token))
            return {};
        errno = 0;
        const double v = std::strtod(token.constData(), nullptr);
        if (errno != ERANGE)
            return {};
        QByteArray replacement;
        if (std::isinf(v))
            replacement =
                v > 0 ? QByteArrayLiteral("1.7976931348623157e308") : QByteArrayLiteral("-1.7976931348623157e308");
        else
            replacement = QByteArrayLiteral("0");
        text.replace(start, end - start, replacement);
    }
    return {};
}

} // namespace vimo::json
