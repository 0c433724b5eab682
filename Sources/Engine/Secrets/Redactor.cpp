/*
 * Rewrites text by replacing the ranges of its matches, either with a marker naming the kind or
 * with a masked form of the value. redact() and the list form of mask() share replacing(), which
 * copies the text between matches and asks a callback for each replacement.
 */
#include "Engine/Secrets/Redactor.h"

#include <algorithm>

namespace vimo {

namespace {

const QString& bullets() {
    // Allocated once and deliberately not destroyed, so it stays usable while other static objects
    // are torn down.
    static const QString& b = *new QString(Redactor::kMaskBulletCount, QChar(0x2022));
    return b;
}

// Walks the matches in order of their start; a match that is empty, reaches past the text or starts inside the one
// used before it is skipped whole.
template <typename Replace>
QString replacing(const QString& text, const QList<SecretMatch>& matches, Replace&& replace) {
    if (matches.isEmpty())
        return text;
    // Callers may pass matches in any order. The stable sort keeps list order for equal starts, so
    // the first usable one wins.
    QList<SecretMatch> sorted = matches;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SecretMatch& a, const SecretMatch& b) { return a.range.lower < b.range.lower; });
    QString out;
    out.reserve(text.size());
    qsizetype cursor = 0;
    for (const SecretMatch& m : sorted) {
        if (m.range.lower < cursor || m.range.upper > text.size() || m.range.isEmpty())
            continue;
        out.append(QStringView(text).mid(cursor, m.range.lower - cursor));
        out.append(replace(m));
        cursor = m.range.upper;
    }
    out.append(QStringView(text).mid(cursor));
    return out;
}

} // namespace

QString Redactor::marker(const QString& kind) {
    return QStringLiteral("[REDACTED:") + kind + QLatin1Char(']');
}

QString Redactor::redact(const QString& text, const QList<SecretMatch>& matches) const {
    return replacing(text, matches, [](const SecretMatch& m) { return marker(m.kind); });
}

QString Redactor::mask(const QString& text, const QList<SecretMatch>& matches) const {
    return replacing(text, matches, [&](const SecretMatch& m) {
        return mask(QStringView(text).mid(m.range.lower, m.range.length()));
    });
}

QString Redactor::mask(QStringView value) {
    const QString v = value.toString();
    const QList<qsizetype> bounds = unicode::graphemeBoundaries(v); // starts of each character, then v.size()
    const qsizetype n = bounds.size() - 1;
    // Short values show no characters, and the fixed bullet count doesn't give away their length.
    if (n < 20)
        return bullets();

    auto character = [&](qsizetype i) { return QStringView(v).mid(bounds[i], bounds[i + 1] - bounds[i]); };
    qsizetype wanted = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(n, 32); ++i) {
        const QStringView c = character(i);
        if (c == u"_" || c == u"-") {
            const qsizetype p = i + 1;
            // Keeps up to four characters of a lead-in that ends with its separator: "ab_" gives
            // 3, a separator at index 5 gives 4, and a leading one gives 0.
            wanted = p == 1 ? 0 : std::min<qsizetype>(p, 4);
            break;
        }
    }
    // At most a quarter of the characters stay visible, prefix and tail together. With a prefix of
    // 3, 24 characters give a quarter of 6 and no tail; 28 give 7, enough for the last four.
    const qsizetype quarter = n / 4;
    const qsizetype prefix = std::min(wanted, quarter);
    QString out = v.left(bounds[prefix]) + bullets();
    if (quarter >= prefix + 4)
        out += v.mid(bounds[n - 4]);
    return out;
}

} // namespace vimo
