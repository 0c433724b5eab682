/*
 * Filters a CSS declaration list at byte level, without a full CSS parser. The list is first cut
 * into views of the input, then each part is kept or dropped by the lowercased name before its
 * first colon, and the survivors are joined into a new array. The views own nothing, so the input
 * must outlive the call.
 */
#include "Engine/Cleanup/StyleAttributeFilter.h"

#include <QList>

namespace vimo::StyleAttributeFilter {

QByteArrayView trimmed(QByteArrayView b) {
    qsizetype s = 0;
    qsizetype e = b.size();
    while (s < e && isSpace(b[s]))
        ++s;
    while (e > s && isSpace(b[e - 1]))
        --e;
    return b.sliced(s, e - s);
}

// Changes ASCII letters only, independent of locale, so bytes of multi-byte characters stay
// intact.
QByteArray asciiLower(QByteArrayView b) {
    QByteArray out(b.data(), b.size());
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return out;
}

namespace {

bool isReferenceChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// Length of an HTML character reference starting at the "&" at `i` ("&" one to ten letters, digits or "#" and
// ";"), or 0 when none starts there.
qsizetype referenceLength(QByteArrayView b, qsizetype i) {
    // For "&quot;" the scan stops at the ";" after four letters and the length is 6.
    qsizetype j = i + 1;
    while (j < b.size() && j - i - 1 < 10 && isReferenceChar(b[j]))
        ++j;
    const qsizetype letters = j - i - 1;
    if (letters >= 1 && j < b.size() && b[j] == ';')
        return j + 1 - i;
    return 0;
}

} // namespace

QByteArray filter(QByteArrayView b, const QSet<QByteArray>& properties) {
    if (properties.isEmpty())
        return b.toByteArray();

    // Split at ";" outside quotes, parentheses and character references.
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    char quote = 0;
    int parens = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++parens;
        } else if (c == ')') {
            if (parens > 0)
                --parens;
        } else if (c == '&') {
            // Steps to the reference's own ";", which the loop increment then passes, so it does
            // not split the declaration.
            if (const qsizetype len = referenceLength(b, i))
                i += len - 1;
        } else if (c == ';' && parens == 0) {
            parts.append(b.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.append(b.sliced(start));

    QList<QByteArrayView> kept;
    bool dropped = false;
    for (QByteArrayView part : parts) {
        const qsizetype colon = part.indexOf(':');
        // A part without a colon is never dropped as a property.
        if (colon >= 0 && properties.contains(asciiLower(trimmed(part.first(colon))))) {
            dropped = true;
            continue;
        }
        const QByteArrayView t = trimmed(part);
        if (!t.isEmpty())
            kept.append(t);
    }
    // The trimmed parts are discarded here, so an untouched list keeps its exact bytes.
    if (!dropped)
        return b.toByteArray();

    QByteArray out;
    out.reserve(b.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (i > 0)
            out.append("; ");
        out.append(kept[i]);
    }
    // Dropping "color" from "color:red; ;margin:0" leaves "margin:0;", while a list with nothing
    // left stays empty without a lone ";".
    if (!out.isEmpty())
        out.append(';');
    return out;
}

} // namespace vimo::StyleAttributeFilter
