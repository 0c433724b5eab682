/*
 * Pins the scores and matched ranges of the fuzzy scorer to exact values. Ranges are half-open
 * UTF-16 offsets into the candidate as it was passed in, even where matching folds case or
 * accents. An absent result means no match, which differs from the empty query: that one matches
 * with score 0.
 */
#include "Engine/Search/FuzzyScorer.h"

#include <gtest/gtest.h>

using vimo::TextRange;
namespace FuzzyScorer = vimo::FuzzyScorer;

namespace {
struct Case {
    const char* name;
    QString query;
    QString candidate;
    std::optional<qint64> score; // absent: no match
    // Neighbouring matches are joined: "abc" in "abc" gives one range {0, 3}, not three.
    QList<TextRange> ranges;
};
} // namespace

TEST(FuzzyScorerTest, ScoresAndRangesOfTheDocumentedAlignments) {
    const QString eAcute = QString::fromUtf8("\xC3\xA9");
    // The one-letter rows all score 75, so an accent or a capital in the candidate costs nothing.
    const QList<Case> cases{
        {"exact", "abc", "abc", 123, {{0, 3}}},
        {"gap after boundary", "ab", "a-b", 62, {{0, 1}, {2, 3}}},
        {"camel hump", "fb", "fooBar", 61, {{0, 1}, {3, 4}}},
        {"query case folded", "AB", "ab", 99, {{0, 2}}},
        {"diacritic folded", "e", eAcute, 75, {{0, 1}}},
        {"upper candidate", "e", "E", 75, {{0, 1}}},
        {"first end wins a tie", "a", "aa", 75, {{0, 1}}},
        {"candidate shorter", "ab", "b", std::nullopt, {}},
        {"not a subsequence", "ba", "abc", std::nullopt, {}},
        {"empty query", "", "anything", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = FuzzyScorer::score(c.query, c.candidate);
        ASSERT_EQ(m.has_value(), c.score.has_value());
        if (!m)
            continue;
        EXPECT_EQ(m->score, *c.score);
        EXPECT_EQ(m->ranges, c.ranges);
    }
}

TEST(FuzzyScorerTest, DecomposedCandidateCharacterIsOneRange) {
    const QString decomposed = QString::fromUtf8("xe\xCC\x81y"); // e + combining acute is one character
    const auto m = FuzzyScorer::score("ey", decomposed);
    ASSERT_TRUE(m);
    // The units are x, e, accent, y at 0 to 3. The range runs from 1 to 4, so the accent is
    // covered along with its letter.
    EXPECT_EQ(m->ranges, QList<TextRange>({{1, 4}}));
}

TEST(FuzzyScorerTest, CharactersBeyondTheWindowNeverMatch) {
    QString candidate(600, QLatin1Char('x'));
    // Index 549 is out of reach while 511, tested below, is still found: at least the first 512
    // characters are searched.
    candidate[549] = QLatin1Char('z');
    EXPECT_FALSE(FuzzyScorer::score("z", candidate));

    QString longer(520, QLatin1Char('x'));
    longer[511] = QLatin1Char('q');
    const auto m = FuzzyScorer::score("q", longer);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ranges, QList<TextRange>({{511, 512}}));
}

TEST(FuzzyScorerTest, RangesFollowUtf16OffsetsOfWideCharacters) {
    // The literal is split because a and b are hex digits and would otherwise be read as part of
    // the \x80 escape.
    const QString candidate = QString::fromUtf8("\xF0\x9F\x98\x80"
                                                "ab"); // emoji is two UTF-16 units
    const auto m = FuzzyScorer::score("ab", candidate);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ranges, QList<TextRange>({{2, 4}}));
}
