#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <unicode/regex.h>
#include <unicode/unistr.h>

// Unicode helpers on ICU. QString is UTF-16, so every index and range here is in UTF-16 code units, the same
// index space ICU's regular expressions and break iterators report.
namespace vimo {

// A half-open range [lower, upper) of UTF-16 code units in one particular text.
struct TextRange {
    qsizetype lower = 0;
    qsizetype upper = 0;

    qsizetype length() const { return upper - lower; }
    bool isEmpty() const { return upper <= lower; }
    bool contains(qsizetype i) const { return i >= lower && i < upper; }
    bool overlaps(const TextRange& o) const { return lower < o.upper && o.lower < upper; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

namespace unicode {

// A read-only ICU string over the QString's own UTF-16 buffer (no copy). The QString must outlive it and stay
// unmodified.
icu::UnicodeString alias(const QString& text);
QString fromIcu(const icu::UnicodeString& text);
// An ICU pattern for `pattern`, or null when it does not compile (`status`, when given, says why).
std::unique_ptr<icu::RegexPattern> compileRegex(const QString& pattern, uint32_t flags = 0,
                                                UErrorCode* status = nullptr);

// Extended grapheme clusters ("characters" as a user sees them).
QList<qsizetype> graphemeBoundaries(const QString& text); // starts of each cluster, then text.size()
qsizetype graphemeCount(const QString& text);
QString graphemePrefix(const QString& text, qsizetype count);
// The index where the grapheme at or before `index` starts (so a cut never splits a cluster).
qsizetype graphemeFloor(const QString& text, qsizetype index);

// Full default case folding.
QString foldCase(const QString& text);

// Code points, and the classes of white space: White_Space, and the line separators (LF, VT, FF, CR, NEL, LS, PS).
qsizetype scalarCount(const QString& text);
bool isWhitespace(char32_t c);
bool isNewline(char32_t c);
bool isWhitespaceOrNewline(char32_t c);
// Only the ends are walked, so trimming a clip of megabytes costs nothing. (Every white-space character is in the
// BMP: a surrogate unit is never white space.)
QStringView trimmedWhitespaceAndNewlines(QStringView text);
QString trimmedWhitespaceAndNewlines(const QString& text);
// Only the white space that does not end a line (spaces of every width, the tab).
QStringView trimmedWhitespace(QStringView text);
// Runs of white space and newlines become single spaces; the ends are trimmed.
QString collapsedWhitespace(const QString& text);

// Length of the text in UTF-8 bytes, and the longest prefix of at most `maxBytes` UTF-8 bytes that ends on a
// code-point boundary (and that prefix's length in UTF-16 units).
qsizetype utf8Length(const QString& text);
QString utf8Prefix(const QString& text, qsizetype maxBytes);
qsizetype utf8PrefixLength(QStringView text, qsizetype maxBytes);

} // namespace unicode
} // namespace vimo
