#pragma once

#include "Core/Unicode.h"

#include <QByteArray>
#include <QString>
#include <limits>

namespace vimo {

// Whether a whole clip reads like a password: one short token mixing cases and digits, with short runs or a
// password symbol, and not an e-mail address, domain, file name or shell argument.
//
// Kept inline: capture calls it, and the capture library links only the core library, not this folder's.
namespace PasswordShape {

namespace detail {
inline bool isLower(char b) {
    return b >= 'a' && b <= 'z';
}
inline bool isUpper(char b) {
    return b >= 'A' && b <= 'Z';
}
inline bool isDigit(char b) {
    return b >= '0' && b <= '9';
}
inline bool isLetter(char b) {
    return isLower(b) || isUpper(b);
}
// 1 lower, 2 upper, 3 digit, 0 anything else.
inline int runClass(char b) {
    return isLower(b) ? 1 : isUpper(b) ? 2 : isDigit(b) ? 3 : 0;
}
} // namespace detail

inline bool isPasswordSymbol(char b) {
    return QByteArrayView("!@#$%^&*").contains(b);
}
inline bool isOtherSymbol(char b) {
    return QByteArrayView("-_+=?.~").contains(b);
}

// Mean length of the letter, capital-word and digit runs; +infinity without runs.
inline double averageRun(const QByteArray& bytes) {
    using namespace detail;
    const qsizetype n = bytes.size();
    qsizetype total = 0, runs = 0, i = 0;
    while (i < n) {
        const char c = bytes[i];
        qsizetype j;
        if (isUpper(c) && i + 1 < n && isLower(bytes[i + 1])) {
            j = i + 1;
            while (j < n && isLower(bytes[j]))
                ++j;
        } else if (const int cls = runClass(c); cls != 0) {
            j = i + 1;
            while (j < n && runClass(bytes[j]) == cls)
                ++j;
            // "ABCdef": the capital before the lowercase letters begins the next word.
            if (cls == 2 && j - i >= 2 && j < n && isLower(bytes[j]))
                --j;
        } else {
            ++i;
            continue;
        }
        total += j - i;
        ++runs;
        i = j;
    }
    if (runs == 0)
        return std::numeric_limits<double>::infinity();
    return double(total) / double(runs);
}

inline bool isEmailAddress(const QByteArray& bytes) {
    if (bytes.count('@') != 1)
        return false;
    const qsizetype at = bytes.indexOf('@');
    if (at == 0)
        return false;
    const qsizetype dot = bytes.lastIndexOf('.');
    if (dot < 0 || dot <= at + 1)
        return false;
    if (bytes.size() - dot - 1 < 2)
        return false;
    for (qsizetype i = dot + 1; i < bytes.size(); ++i)
        if (!detail::isLetter(bytes[i]))
            return false;
    return true;
}

// "$1.", as in shell or format arguments.
inline bool hasShorthandArgument(const QByteArray& bytes) {
    if (bytes.size() < 3)
        return false;
    for (qsizetype i = 0; i + 2 < bytes.size(); ++i)
        if (bytes[i] == '$' && detail::isDigit(bytes[i + 1]) && bytes[i + 2] == '.')
            return true;
    return false;
}

inline bool isLikelyPassword(const QString& text) {
    using namespace detail;
    const QStringView token = unicode::trimmedWhitespaceAndNewlines(QStringView(text));
    if (token.size() > 64) // more UTF-16 units than the byte limit: more bytes too
        return false;
    const QByteArray bytes = token.toUtf8();
    const qsizetype n = bytes.size();
    if (n < 8 || n > 64)
        return false;

    qsizetype lower = 0, upper = 0, digits = 0, symbols = 0;
    for (char b : bytes) {
        if (isLower(b))
            ++lower;
        else if (isUpper(b))
            ++upper;
        else if (isDigit(b))
            ++digits;
        else if (isPasswordSymbol(b))
            ++symbols;
        else if (!isOtherSymbol(b))
            return false; // blanks, other punctuation, any byte of a non-ASCII character
    }
    if (lower == 0 || upper == 0 || digits == 0 || n < 2 * digits)
        return false;
    if (isEmailAddress(bytes) || hasShorthandArgument(bytes))
        return false;
    if (n >= 12 && averageRun(bytes) <= 2.5)
        return true;

    if (symbols == 0)
        return false;
    if (symbols == 1 && isPasswordSymbol(bytes[0]))
        return false; // a leading sigil, not a password symbol
    for (qsizetype i = 0; i + 1 < n; ++i)
        if (bytes[i] == '.' && isLetter(bytes[i + 1]))
            return false; // reads as a domain or a file name
    return true;
}

} // namespace PasswordShape
} // namespace vimo
