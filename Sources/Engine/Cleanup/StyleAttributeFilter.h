#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

namespace vimo {

// Removes declarations from a CSS declaration list (the value of a style attribute or the body of one rule).
namespace StyleAttributeFilter {

// Bytes 9 to 13 and the space.
inline bool isSpace(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}
QByteArrayView trimmed(QByteArrayView bytes);
QByteArray asciiLower(QByteArrayView bytes);

// Drops the declarations whose property is in `properties` (lowercase). When nothing is dropped the input comes
// back unchanged, spacing and empty declarations included; otherwise the kept declarations are joined by "; " and
// the result ends with ";".
QByteArray filter(QByteArrayView declarations, const QSet<QByteArray>& properties);

} // namespace StyleAttributeFilter
} // namespace vimo
