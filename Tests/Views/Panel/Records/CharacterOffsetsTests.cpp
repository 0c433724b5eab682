/*
 * Pins down the conversion between ranges counted in UTF-16 units and ranges counted in
 * user-perceived characters, in both directions. A CharacterOffsets is built from one text and
 * then asked about ranges of that same text. The fixed cases give single ranges, one test feeds in
 * ranges produced by the fuzzy scorer, and another passes a list whose widened ranges collide. The
 * last test goes from characters to units and back again.
 */
#include "Engine/Search/FuzzyScorer.h"
#include "Views/Panel/Logic/CharacterOffsets.h"

#include <gtest/gtest.h>

using namespace vimo;

namespace {
// e + combining acute (2 units, 1 character), a woman-technologist ZWJ sequence (5 units, 1 character), a flag
// (4 units, 1 character).
const QString eAcute = QString::fromUtf8("e\xCC\x81");
// Woman, zero-width joiner and laptop take 2 + 1 + 2 units, so offsets 1 to 4 within it fall
// inside one character.
const QString technologist = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB");
const QString flag = QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
} // namespace

TEST(CharacterOffsets, Utf16RangesBecomeCharacterRanges) {
    struct Case {
        const char* name;
        QString text;
        TextRange utf16;
        CharacterRange characters;
    };
    // In "after an emoji sequence" the sequence fills units 0 to 4 and x, y, z are units 5, 6, 7,
    // so units [6, 8) are y and z, characters [2, 4). A range that cuts into a character grows to
    // cover it, an empty range stays empty, and an end past the text stops at the last character.
    const QList<Case> cases{
        {"ascii", "hello", {1, 3}, {1, 3}},
        {"after a combining mark", eAcute + "xyz", {2, 3}, {1, 2}},
        {"after an emoji sequence", technologist + "xyz", {6, 8}, {2, 4}},
        {"after a flag and a mark", flag + eAcute + "ab", {6, 8}, {2, 4}},
        {"the mark's base letter alone widens to the character", "a" + eAcute + "b", {1, 2}, {1, 2}},
        {"a start inside a character takes all of it", "a" + technologist + "b", {3, 7}, {1, 3}},
        {"CR LF is one character", "a\r\nb", {1, 3}, {1, 2}},
        {"empty range stays empty", eAcute + "x", {2, 2}, {1, 1}},
        {"past the end is clamped", "ab", {1, 9}, {1, 2}},
        {"empty text", "", {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CharacterOffsets(c.text).characters(c.utf16), c.characters);
    }
}

TEST(CharacterOffsets, FuzzyHighlightsAfterMarksAndEmojiLandOnTheMatchedCharacters) {
    const QString title = eAcute + technologist + QStringLiteral(" git ") + flag + QStringLiteral("push");
    // The scorer answers in UTF-16 units: here g is unit 8 and p is unit 16, well away from their
    // character positions 3 and 8.
    const auto match = FuzzyScorer::score(QStringLiteral("gp"), title);
    ASSERT_TRUE(match);
    const QList<CharacterRange> got = CharacterOffsets(title).characters(match->ranges);
    // "g" is character 3 and "p" character 8 (é, the technologist, a space, g, i, t, a space, the flag, p).
    EXPECT_EQ(got, QList<CharacterRange>({{3, 4}, {8, 9}}));
}

TEST(CharacterOffsets, RangesThatWideningMakesOverlapAreMerged) {
    // Ranges that merely touch, such as [0, 1) and [1, 2), stay separate; ranges that become the
    // same character collapse into one.
    const QString text = QStringLiteral("a") + eAcute + QStringLiteral("bc");
    // [1, 2) is the e and [2, 3) its mark: both are the one character 1.
    EXPECT_EQ(CharacterOffsets(text).characters(QList<TextRange>{{0, 1}, {1, 2}, {2, 3}, {4, 5}}),
              QList<CharacterRange>({{0, 1}, {1, 2}, {3, 4}}));
}

TEST(CharacterOffsets, CharacterRangesMapBackToWholeCharacters) {
    const QString text = technologist + eAcute + QStringLiteral("z");
    const CharacterOffsets offsets(text);
    EXPECT_EQ(offsets.characterCount(), 3);
    // The sequence is units 0 to 4, the accented e 5 and 6, and z is 7. An upper bound of 9 is cut
    // to the 3 characters there are.
    EXPECT_EQ(offsets.utf16({1, 2}), (TextRange{5, 7}));
    EXPECT_EQ(offsets.utf16({0, 3}), (TextRange{0, 8}));
    EXPECT_EQ(offsets.utf16({2, 9}), (TextRange{7, 8}));
    // The round trip also covers the empty ranges, including the one at the very end, [3, 3).
    for (qsizetype lower = 0; lower <= 3; ++lower)
        for (qsizetype upper = lower; upper <= 3; ++upper)
            EXPECT_EQ(offsets.characters(offsets.utf16({lower, upper})), (CharacterRange{lower, upper}));
}
