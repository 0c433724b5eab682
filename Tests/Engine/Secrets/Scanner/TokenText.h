#pragma once

#include "Engine/Secrets/SecretRules.h"

#include <QString>

// Made-up token bodies for the scanner tests, built at run time so the sources hold no literal token, and small
// rules of their own.
namespace vimo::test {

inline SecretRule simpleRule(const char* id, const char* pattern, QList<QString> keywords) {
    SecretRule r;
    r.id = QString::fromLatin1(id);
    r.pattern = QString::fromLatin1(pattern);
    r.keywords = std::move(keywords);
    return r;
}

// A fixed pseudo-random string over `alphabet` (same output on every run).
inline QString tokenChars(qsizetype length, const char* alphabet, quint32 seed = 7) {
    const QByteArray a(alphabet);
    QString out;
    quint32 state = seed * 2654435761u + 1;
    for (qsizetype i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        out.append(QLatin1Char(a[int((state >> 16) % quint32(a.size()))]));
    }
    return out;
}

inline QString alnum(qsizetype n, quint32 seed = 7) {
    return tokenChars(n, "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz0123456789", seed);
}
inline QString base32(qsizetype n, quint32 seed = 7) {
    return tokenChars(n, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", seed);
}
inline QString hexChars(qsizetype n, quint32 seed = 7) {
    return tokenChars(n, "0123456789abcdef", seed);
}
inline QString urlSafe(qsizetype n, quint32 seed = 7) {
    return tokenChars(n, "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz0123456789_-", seed);
}

} // namespace vimo::test
