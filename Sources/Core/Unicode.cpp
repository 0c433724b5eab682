/*
 * Measures, cuts and normalises UTF-16 text, leaning on ICU where Unicode data is needed. The
 * grapheme functions share one ICU break iterator per thread and give it their text before asking
 * for boundaries. Counting, collapsing and UTF-8 sizing go through forEachScalar instead, which
 * joins surrogate pairs and hands a callback the scalar, its index and its width.
 */
#include "Core/Unicode.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace vimo::unicode {

// The false tells ICU not to expect a terminating NUL, so the explicit length alone bounds the
// text.
icu::UnicodeString alias(const QString& text) {
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

std::unique_ptr<icu::RegexPattern> compileRegex(const QString& pattern, uint32_t flags, UErrorCode* status) {
    UParseError parseError{};
    UErrorCode local = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> p(icu::RegexPattern::compile(alias(pattern), flags, parseError, local));
    if (status)
        *status = local;
    if (U_FAILURE(local))
        return nullptr;
    return p;
}

namespace {

// Creating a break iterator loads rules and costs far more than one pass over a title, so each thread keeps one.
icu::BreakIterator* characterIterator() {
    // The initialiser runs once per thread, so a failed creation leaves null for the rest of that
    // thread and callers need their own fallback.
    thread_local std::unique_ptr<icu::BreakIterator> it = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    return it.get();
}

bool isAsciiText(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// f returns false to stop the walk. An unpaired surrogate is passed on as it is with width 1; "a😀"
// gives (a, 0, 1), then (U+1F600, 1, 2).
template <typename F> void forEachScalar(QStringView text, F&& f) {
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        char32_t c = p[i];
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            c = QChar::surrogateToUcs4(p[i], p[i + 1]);
            width = 2;
        }
        if (!f(c, i, width))
            return;
        i += width;
    }
}

} // namespace

// The list starts with 0 and ends with text.size(), so it has at least one element; graphemeCount
// and graphemePrefix rely on that. For "a\r\nb" it is 0, 1, 3, 4.
QList<qsizetype> graphemeBoundaries(const QString& text) {
    QList<qsizetype> result;
    if (text.isEmpty()) {
        result.append(0);
        return result;
    }
    if (isAsciiText(text)) {
        // In ASCII every code unit is a cluster except that CR LF is one.
        result.reserve(text.size() + 1);
        for (qsizetype i = 0; i < text.size(); ++i)
            if (!(i > 0 && text[i] == QLatin1Char('\n') && text[i - 1] == QLatin1Char('\r')))
                result.append(i);
        result.append(text.size());
        return result;
    }
    icu::BreakIterator* it = characterIterator();
    if (!it) { // fall back to code points
        forEachScalar(text, [&](char32_t, qsizetype i, qsizetype) {
            result.append(i);
            return true;
        });
        result.append(text.size());
        return result;
    }
    // The iterator keeps a reference to u instead of copying it, so u has to stay alive until the
    // loop ends.
    icu::UnicodeString u = alias(text);
    it->setText(u);
    for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next())
        result.append(b);
    return result;
}

qsizetype graphemeCount(const QString& text) {
    return graphemeBoundaries(text).size() - 1;
}

QString graphemePrefix(const QString& text, qsizetype count) {
    if (count <= 0)
        return {};
    const auto b = graphemeBoundaries(text);
    // b has one more entry than there are clusters, so b[count] is where the first dropped cluster
    // starts: for "a\r\nb" and 2 it is 3, which keeps CR LF whole.
    if (count >= b.size() - 1)
        return text;
    return text.left(b[count]);
}

qsizetype graphemeFloor(const QString& text, qsizetype index) {
    if (index <= 0)
        return 0;
    if (index >= text.size())
        return text.size();
    icu::BreakIterator* it = characterIterator();
    if (!it)
        return index;
    icu::UnicodeString u = alias(text);
    it->setText(u);
    if (it->isBoundary(int32_t(index)))
        return index;
    // preceding looks strictly before index, which fits because index was just found not to be a
    // boundary. In "a\r\nb", 2 lies inside CR LF and becomes 1.
    return it->preceding(int32_t(index));
}

QString foldCase(const QString& text) {
    if (text.isEmpty())
        return text;
    // This constructor copies the units, so folding in place leaves the caller's string alone. The
    // result may be longer: "ß" folds to "ss".
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return fromIcu(u);
}

qsizetype scalarCount(const QString& text) {
    qsizetype n = 0;
    forEachScalar(text, [&](char32_t, qsizetype, qsizetype) {
        ++n;
        return true;
    });
    return n;
}

bool isNewline(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespace(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE);
}

bool isWhitespaceOrNewline(char32_t c) {
    return isWhitespace(c) || isNewline(c);
}

QStringView trimmedWhitespaceAndNewlines(QStringView text) {
    qsizetype a = 0, b = text.size();
    while (a < b && isWhitespaceOrNewline(text[a].unicode()))
        ++a;
    while (b > a && isWhitespaceOrNewline(text[b - 1].unicode()))
        --b;
    return text.mid(a, b - a);
}

QStringView trimmedWhitespace(QStringView text) {
    // A newline stops the walk, so " \t\n x " becomes "\n x".
    const auto lineSpace = [](QChar c) { return isWhitespace(c.unicode()) && !isNewline(c.unicode()); };
    qsizetype a = 0, b = text.size();
    while (a < b && lineSpace(text[a]))
        ++a;
    while (b > a && lineSpace(text[b - 1]))
        --b;
    return text.mid(a, b - a);
}

QString trimmedWhitespaceAndNewlines(const QString& text) {
    const QStringView t = trimmedWhitespaceAndNewlines(QStringView(text));
    if (t.size() == text.size())
        return text;
    return t.toString();
}

QString collapsedWhitespace(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    forEachScalar(text, [&](char32_t c, qsizetype i, qsizetype w) {
        if (isWhitespaceOrNewline(c)) {
            // A space is only noted here and written before the next visible character, which
            // drops trailing runs; the empty check drops leading ones. "  a \n b " gives "a b".
            pendingSpace = !out.isEmpty();
        } else {
            if (pendingSpace)
                out.append(QLatin1Char(' '));
            pendingSpace = false;
            out.append(QStringView(text).mid(i, w));
        }
        return true;
    });
    return out;
}

qsizetype utf8Length(const QString& text) {
    qsizetype n = 0;
    forEachScalar(text, [&](char32_t c, qsizetype, qsizetype) {
        n += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        return true;
    });
    return n;
}

qsizetype utf8PrefixLength(QStringView text, qsizetype maxBytes) {
    qsizetype bytes = 0, cut = text.size();
    forEachScalar(text, [&](char32_t c, qsizetype i, qsizetype) {
        const qsizetype w = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // Stops before a scalar that would overrun the budget: "a€" with 3 bytes counts 1, then 1
        // + 3 exceeds 3, so cut is 1. When the whole text fits, cut keeps text.size().
        if (bytes + w > maxBytes) {
            cut = i;
            return false;
        }
        bytes += w;
        return true;
    });
    return cut;
}

QString utf8Prefix(const QString& text, qsizetype maxBytes) {
    return text.left(utf8PrefixLength(text, maxBytes));
}

} // namespace vimo::unicode
