/*
 * Checks text helpers that measure, cut, fold and trim strings in different units: grapheme
 * clusters, code points, UTF-16 units and UTF-8 bytes. The inputs are chosen so that these units
 * disagree, which exposes a helper that counts or cuts in the wrong one. The last test covers the
 * bridge between Qt and ICU strings.
 */
#include "Core/Unicode.h"

#include <gtest/gtest.h>

using namespace vimo::unicode;

TEST(UnicodeTest, GraphemesCountUserPerceivedCharacters) {
    struct Case {
        QString text;
        qsizetype graphemes;
        qsizetype scalars;
        qsizetype utf16;
    };
    const QList<Case> cases{
        {QString(), 0, 0, 0},
        {QStringLiteral("abc"), 3, 3, 3},
        {QString::fromUtf8("e\xCC\x81"), 1, 2, 2},                         // e + combining acute
        {QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1, 2, 4},  // thumbs up + skin tone
        {QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7!"), 2, 3, 5}, // flag + "!"
        {QString::fromUtf8("\r\n"), 1, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graphemeCount(c.text), c.graphemes) << c.text.toStdString();
        EXPECT_EQ(scalarCount(c.text), c.scalars) << c.text.toStdString();
        EXPECT_EQ(c.text.size(), c.utf16);
    }
}

TEST(UnicodeTest, PrefixAndFloorNeverSplitACluster) {
    // In UTF-16 units: "a" at 0, thumbs up at 1 and 2, skin tone at 3 and 4, "b" at 5. The literal
    // is split so that "b" is not read as another hex digit of the escape.
    const QString text = QString::fromUtf8("a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
                                           "b");
    EXPECT_EQ(graphemePrefix(text, 2), text.left(5));
    EXPECT_EQ(graphemePrefix(text, 99), text);
    // Index 3 falls between the emoji and its skin tone, so it moves back to 1, the start of the
    // cluster. Index 5 is already a boundary and stays.
    EXPECT_EQ(graphemeFloor(text, 3), 1);
    EXPECT_EQ(graphemeFloor(text, 5), 5);
}

TEST(UnicodeTest, FoldCaseIsFullFolding) {
    EXPECT_EQ(foldCase(QStringLiteral("HeLLo")), QStringLiteral("hello"));
    // The sharp s becomes two letters, so a folded string can be longer than its source and
    // indexes do not carry over.
    EXPECT_EQ(foldCase(QString::fromUtf8("Stra\xC3\x9F"
                                         "e")),
              QStringLiteral("strasse"));
}

TEST(UnicodeTest, WhitespaceClasses) {
    EXPECT_TRUE(isWhitespace(U' '));
    EXPECT_TRUE(isWhitespace(0x00A0));
    EXPECT_TRUE(isNewline(0x2028));
    EXPECT_FALSE(isNewline(U' '));
    EXPECT_FALSE(isWhitespaceOrNewline(U'x'));
    EXPECT_EQ(trimmedWhitespaceAndNewlines(QString::fromUtf8("\n\xC2\xA0 hi there \r\n")), QStringLiteral("hi there"));
    EXPECT_EQ(collapsedWhitespace(QStringLiteral("  a \n\t b  ")), QStringLiteral("a b"));
}

TEST(UnicodeTest, Utf8PrefixCutsOnCodePointBoundary) {
    // The bytes are 2 for "ab", 2 for the accented e and 4 for the emoji. A limit of 3 falls
    // inside the e and gives "ab"; 7 falls inside the emoji and keeps 4 bytes.
    const QString text = QString::fromUtf8("ab\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8Length(text), 2 + 2 + 4);
    EXPECT_EQ(utf8Prefix(text, 3), QStringLiteral("ab"));
    EXPECT_EQ(utf8Prefix(text, 4), QString::fromUtf8("ab\xC3\xA9"));
    EXPECT_EQ(utf8Prefix(text, 7), QString::fromUtf8("ab\xC3\xA9"));
    EXPECT_EQ(utf8Prefix(text, 8), text);
}

TEST(UnicodeTest, AliasSharesTheBufferAndRoundTrips) {
    const QString text = QStringLiteral("héllo");
    icu::UnicodeString u = alias(text);
    // Equal pointers show that nothing was copied, so `text` must outlive `u`.
    EXPECT_EQ(u.getBuffer(), reinterpret_cast<const UChar*>(text.utf16()));
    EXPECT_EQ(fromIcu(u), text);
}
