/*
 * Finds where a search text's characters occur in order inside a title and turns the best
 * placement into a score and highlight ranges. Both strings are cut into grapheme clusters, and
 * FoldKeys reduces each cluster to an integer through fold. A greedy pass rejects titles that
 * cannot match, then a table over query and title positions finds the highest-scoring placement.
 * Back pointers recover the matched positions, which are merged into UTF-16 ranges of the original
 * title.
 */
#include "Engine/Search/FuzzyScorer.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <QHash>
#include <limits>
#include <vector>

namespace vimo::FuzzyScorer {

namespace {

// Limits the title to its first 512 characters, so a match further along is not found. Since a
// query longer than the title is rejected, the tables hold at most 512 × 512 cells.
constexpr int kWindow = 512;
constexpr qint64 kFirstCharBonus = 25;
constexpr qint64 kBoundaryBonus = 18;
constexpr qint64 kMatch = 10;
constexpr qint64 kConsecutiveBonus = 14;
constexpr qint64 kContiguousBonus = 40;
// Marks a cell with no alignment. Test for it before doing arithmetic: subtracting from the
// minimum value would overflow.
constexpr qint64 kUnset = std::numeric_limits<qint64>::min();

struct Character {
    QStringView unfolded;
    char32_t folded; // the folded character as a key, see FoldKeys
    qsizetype start;
};

// Folded characters as integers: a single scalar is its own value, anything longer is interned for the call, so
// the table compares integers and ASCII never allocates.
class FoldKeys {
public:
    // Equal keys mean equal folded text, but only within one FoldKeys object, because interned ids
    // depend on the order of arrival. Query and title must therefore share the same instance.
    char32_t key(QStringView character) {
        if (character.size() == 1 && character[0].unicode() < 0x80) {
            const char16_t c = character[0].unicode();
            return c >= 'A' && c <= 'Z' ? char32_t(c + 32) : char32_t(c);
        }
        const QString folded = fold(character);
        if (folded.size() == 1 && !folded[0].isSurrogate())
            return folded[0].unicode();
        if (folded.size() == 2 && folded[0].isHighSurrogate() && folded[1].isLowSurrogate())
            return QChar::surrogateToUcs4(folded[0], folded[1]);
        auto it = interned_.constFind(folded);
        if (it != interned_.constEnd())
            return *it;
        // Ids start above U+10FFFF, the last code point, so an interned cluster can never equal a
        // real scalar.
        const char32_t id = 0x200000 + char32_t(interned_.size());
        interned_.insert(folded, id);
        return id;
    }

private:
    QHash<QString, char32_t> interned_;
};

// Asked for every character of every title a search lists: plain comparisons, no string calls.
bool isBoundaryCharacter(QStringView c) {
    if (c.size() != 1)
        return false;
    const char16_t u = c[0].unicode();
    return u == u' ' || u == u'/' || u == u'_' || u == u'-' || u == u'.';
}

// General categories Ll and Lu; in ASCII exactly a-z and A-Z.
bool isLower(char32_t c) {
    return c < 0x80 ? (c >= 'a' && c <= 'z') : u_islower(UChar32(c));
}
bool isUpper(char32_t c) {
    return c < 0x80 ? (c >= 'A' && c <= 'Z') : u_isupper(UChar32(c));
}

// A character counts as lower or upper case by its first scalar.
char32_t firstScalar(QStringView c) {
    if (c.isEmpty())
        return 0;
    if (c.size() >= 2 && c[0].isHighSurrogate() && c[1].isLowSurrogate())
        return QChar::surrogateToUcs4(c[0], c[1]);
    return c[0].unicode();
}

QString nfc(const QString& s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return s;
    icu::UnicodeString out = n->normalize(unicode::alias(s), status);
    return U_FAILURE(status) ? s : unicode::fromIcu(out);
}

} // namespace

// "É" decomposes to E plus an accent, loses the accent and becomes "e".
QString fold(QStringView character) {
    if (character == u"\r\n")
        return character.toString();
    if (character.size() == 1 && character[0].unicode() < 0x80) {
        const char16_t c = character[0].unicode();
        return QString(QChar(c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c));
    }
    // Case- and diacritic-insensitive, no locale: decompose, drop the marks, fold case.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const QString text = character.toString();
    icu::UnicodeString decomposed =
        U_SUCCESS(status) ? nfd->normalize(unicode::alias(text), status) : icu::UnicodeString(unicode::alias(text));
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            stripped.append(c);
        i += U16_LENGTH(c);
    }
    stripped.foldCase(U_FOLD_CASE_DEFAULT);
    const QString folded = nfc(unicode::fromIcu(stripped));
    // A character made of nothing but non-spacing marks would vanish, so it is kept unfolded and
    // can still be matched.
    if (folded.isEmpty())
        return text;
    // Case folding can lengthen a character: "ß" becomes "ss". Keeping the first cluster preserves
    // one key per title character, so "ß" matches "s".
    const auto bounds = unicode::graphemeBoundaries(folded);
    return bounds.size() > 1 ? folded.left(bounds[1]) : folded;
}

std::optional<Match> score(const QString& query, const QString& candidate) {
    // An empty query counts as a match with score 0 and no ranges, unlike the absent result of a
    // failed match.
    if (query.isEmpty())
        return Match{};

    FoldKeys keys;
    std::vector<char32_t> q;
    {
        const auto b = unicode::graphemeBoundaries(query);
        for (qsizetype i = 0; i + 1 < b.size(); ++i)
            q.push_back(keys.key(QStringView(query).mid(b[i], b[i + 1] - b[i])));
    }
    std::vector<Character> c;
    {
        const auto b = unicode::graphemeBoundaries(candidate);
        for (qsizetype i = 0; i + 1 < b.size() && int(c.size()) < kWindow; ++i) {
            const QStringView ch = QStringView(candidate).mid(b[i], b[i + 1] - b[i]);
            c.push_back(Character{ch, keys.key(ch), b[i]});
        }
    }
    const int m = int(q.size());
    const int n = int(c.size());
    if (n < m)
        return std::nullopt;
    {
        // Taking the earliest fit for each query character is enough to decide whether any
        // alignment exists, and it spares non-matching titles the table allocation.
        int qi = 0;
        for (int j = 0; j < n && qi < m; ++j)
            if (c[size_t(j)].folded == q[size_t(qi)])
                ++qi;
        if (qi < m)
            return std::nullopt;
    }

    // Bonuses look at the unfolded text because folding erases the case change that marks a word
    // start, as at the B of "fooBar".
    std::vector<qint64> bonus(size_t(n), 0);
    for (int j = 0; j < n; ++j) {
        if (j == 0) {
            bonus[0] = kFirstCharBonus;
            continue;
        }
        const QStringView prev = c[size_t(j - 1)].unfolded;
        if (isBoundaryCharacter(prev))
            bonus[size_t(j)] = kBoundaryBonus;
        else if (isLower(firstScalar(prev)) && isUpper(firstScalar(c[size_t(j)].unfolded)))
            bonus[size_t(j)] = kBoundaryBonus;
    }

    // S[i, j] is the best score for the first i + 1 query characters with the last of them on
    // title character j; B holds the title index of the character before it. For "fb" in
    // "foo_bar", f scores 10 + 25 = 35 and b scores 35 - 3 + 10 + 18 = 60.
    std::vector<qint64> S(size_t(m) * size_t(n), kUnset);
    std::vector<int> B(size_t(m) * size_t(n), -1);
    auto at = [n](int i, int j) { return size_t(i) * size_t(n) + size_t(j); };

    for (int j = 0; j < n; ++j)
        if (c[size_t(j)].folded == q[0])
            S[at(0, j)] = kMatch + bonus[size_t(j)];

    for (int i = 1; i < m; ++i) {
        // Running maximum of S[i-1][k] + k over k <= j-2, with the smallest k that reaches it.
        qint64 bestGap = kUnset;
        int bestGapK = -1;
        for (int j = 0; j < n; ++j) {
            const int k = j - 2;
            // Row i - 1 is complete by now, so this running maximum replaces a scan over all
            // earlier k for every j.
            if (k >= 0 && S[at(i - 1, k)] != kUnset) {
                const qint64 v = S[at(i - 1, k)] + k;
                if (bestGap == kUnset || v > bestGap) {
                    bestGap = v;
                    bestGapK = k;
                }
            }
            if (c[size_t(j)].folded != q[size_t(i)])
                continue;
            const bool hasConsecutive = j >= 1 && S[at(i - 1, j - 1)] != kUnset;
            const bool hasGap = bestGap != kUnset;
            if (!hasConsecutive && !hasGap)
                continue;
            qint64 chosen;
            int back;
            // Equals the earlier score minus one point per skipped character: from k = 0 to j = 3
            // two are skipped, and k - (j - 1) is -2.
            const qint64 gapValue = hasGap ? bestGap - (j - 1) : kUnset;
            if (hasConsecutive) {
                chosen = S[at(i - 1, j - 1)] + kConsecutiveBonus;
                back = j - 1;
                // On a tie the adjacent placement wins, which keeps highlights together.
                if (hasGap && gapValue > chosen) {
                    chosen = gapValue;
                    back = bestGapK;
                }
            } else {
                chosen = gapValue;
                back = bestGapK;
            }
            S[at(i, j)] = chosen + kMatch + bonus[size_t(j)];
            B[at(i, j)] = back;
        }
    }

    qint64 best = kUnset;
    int end = -1;
    // The strict comparison keeps the leftmost end among equal scores.
    for (int j = 0; j < n; ++j)
        if (S[at(m - 1, j)] != kUnset && (best == kUnset || S[at(m - 1, j)] > best)) {
            best = S[at(m - 1, j)];
            end = j;
        }
    if (end < 0)
        return std::nullopt;

    std::vector<int> positions(static_cast<size_t>(m), 0);
    // Row 0 keeps its -1 in B, but the loop ends before that value is used as an index.
    for (int i = m - 1, j = end; i >= 0; --i) {
        positions[size_t(i)] = j;
        j = B[at(i, j)];
    }

    // Contiguous occurrence over the folded characters.
    for (int s = 0; s + m <= n; ++s) {
        bool all = true;
        for (int i = 0; i < m && all; ++i)
            all = c[size_t(s + i)].folded == q[size_t(i)];
        if (all) {
            // Added once however often the query occurs, and without moving the positions already
            // chosen.
            best += kContiguousBonus;
            break;
        }
    }

    Match match;
    match.score = best;
    // Ends at the next character's start, or at the character's own length when it is the last one
    // in the window.
    auto endOf = [&](int j) {
        return j + 1 < n ? c[size_t(j + 1)].start : c[size_t(j)].start + c[size_t(j)].unfolded.size();
    };
    // Adjacent positions share one range: 0, 1, 4 in an ASCII title give 0 to 2 and 4 to 5.
    for (size_t i = 0; i < positions.size();) {
        size_t k = i;
        while (k + 1 < positions.size() && positions[k + 1] == positions[k] + 1)
            ++k;
        match.ranges.append(TextRange{c[size_t(positions[i])].start, endOf(positions[k])});
        i = k + 1;
    }
    return match;
}

} // namespace vimo::FuzzyScorer
