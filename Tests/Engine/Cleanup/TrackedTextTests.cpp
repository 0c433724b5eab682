/*
 * Applies edits to tracked text and checks both results it offers: the edited content and the
 * removed ranges. Edits address the content as it stands before their batch, while removed ranges
 * count in the very first input, however many batches came between. So each test compares two
 * coordinate systems, and the ones that call apply twice check that a position in edited text is
 * led back to the original.
 */
#include "Engine/Cleanup/TrackedText.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

TEST(TrackedText, BatchOrderDoesNotMatter) {
    const QString input = QStringLiteral("0123456789abcdef");
    // Both edits use positions of the unedited input: "23" at 2 to 4 goes, "ab" at 10 to 12
    // becomes "XY Z". Applying the first must not shift the second.
    const QList<TextEdit> forward{TextEdit::removal(2, 2), TextEdit{{10, 12}, QStringLiteral("XY Z")}};
    QList<TextEdit> backward{forward[1], forward[0]};
    TrackedText a(input), b(input);
    a.apply(forward);
    b.apply(backward);
    EXPECT_EQ(a.content(), QStringLiteral("01456789XY Zcdef"));
    EXPECT_EQ(b.content(), a.content());
    EXPECT_EQ(a.removedRanges(), (QList<TextRange>{{2, 4}, {10, 12}}));
    EXPECT_EQ(b.removedRanges(), a.removedRanges());
}

TEST(TrackedText, RemovingAnInsertedLineBreakReportsTheWholeSpanItStoodFor) {
    TrackedText t(QStringLiteral("Ann [9:05]Hello"));
    t.apply({TextEdit{{3, 10}, QStringLiteral("\n")}});
    EXPECT_EQ(t.content(), QStringLiteral("Ann\nHello"));
    // Position 3 now holds the inserted line break, which stands for the original units 3 to 10, "
    // [9:05]". Removing one unit must therefore not be reported as {3, 4}.
    t.apply({TextEdit::removal(3, 1)});
    EXPECT_EQ(t.content(), QStringLiteral("AnnHello"));
    EXPECT_EQ(t.removedRanges(), (QList<TextRange>{{3, 10}}));
}

TEST(TrackedText, TouchingSpansStayApartAndOverlappingOnesMerge) {
    TrackedText t(QStringLiteral("abcdefgh"));
    t.apply({TextEdit::removal(0, 2), TextEdit::removal(2, 2)});
    EXPECT_EQ(t.content(), QStringLiteral("efgh"));
    EXPECT_EQ(t.removedRanges(), (QList<TextRange>{{0, 2}, {2, 4}}));

    // A later edit over a replacement and an untouched unit overlaps the replacement's span.
    TrackedText u(QStringLiteral("abcdefgh"));
    u.apply({TextEdit{{1, 4}, QStringLiteral("_")}}); // a_efgh
    // This removes "_", which stands for 1 to 4, and the untouched "e" at original position 4.
    // Their union is {1, 5}.
    u.apply({TextEdit::removal(1, 2)});               // afgh
    EXPECT_EQ(u.content(), QStringLiteral("afgh"));
    EXPECT_EQ(u.removedRanges(), (QList<TextRange>{{1, 5}}));
}

TEST(TrackedText, EmptyEditsChangeAndLogNothing) {
    TrackedText t(QStringLiteral("abc"));
    // The range {1, 1} covers no units, so even its replacement text is ignored: an edit cannot be
    // used as a pure insertion.
    t.apply({TextEdit{{1, 1}, QStringLiteral("zzz")}});
    EXPECT_EQ(t.content(), QStringLiteral("abc"));
    EXPECT_TRUE(t.removedRanges().isEmpty());
}

TEST(TrackedText, RangesCountUtf16CodeUnitsAndKeepSurrogatePairs) {
    const QString input = QString::fromUtf8("a\U0001F600b\U0001F601c"); // a, pair, b, pair, c
    ASSERT_EQ(input.size(), 7);
    TrackedText t(input);
    t.apply({TextEdit::removal(3, 1)}); // the "b"
    EXPECT_EQ(t.content(), QString::fromUtf8("a\U0001F600\U0001F601c"));
    EXPECT_EQ(t.removedRanges(), (QList<TextRange>{{3, 4}}));

    // Splitting a pair leaves an ill-formed sequence, which reads as U+FFFD.
    TrackedText split(input);
    split.apply({TextEdit::removal(1, 1)});
    EXPECT_EQ(split.content(), QString::fromUtf8("a\uFFFDb\U0001F601c"));
}

TEST(TrackedText, ManyEditsOnALongTextStayConsistent) {
    QString input;
    for (int i = 0; i < 5000; ++i)
        input += QStringLiteral("line %1 [9:05]\n").arg(i);
    QList<TextEdit> edits;
    qsizetype at = 0;
    QString expected;
    for (int i = 0; i < 5000; ++i) {
        const QString line = QStringLiteral("line %1 [9:05]\n").arg(i);
        const qsizetype stamp = line.indexOf(u'[') - 1;
        edits.append(TextEdit{{at + stamp, at + line.size() - 1}, QStringLiteral("!")});
        expected += line.left(stamp) + QStringLiteral("!\n");
        at += line.size();
    }
    TrackedText t(input);
    t.apply(edits);
    EXPECT_EQ(t.content(), expected);
    EXPECT_EQ(t.removedRanges().size(), 5000);
    // Removing every "!" again reports the same spans.
    QList<TextEdit> second;
    const QString now = t.content();
    // Every index comes from the same snapshot and all removals go into one batch, so none needs
    // correcting for those before it.
    for (qsizetype i = 0; i < now.size(); ++i)
        if (now[i] == u'!')
            second.append(TextEdit::removal(i, 1));
    t.apply(second);
    EXPECT_EQ(t.removedRanges().size(), 5000);
    // The first "!" stands for units 6 to 13 of the input, up to but not including the line break.
    EXPECT_EQ(t.removedRanges().first(), (TextRange{6, 13}));
}

} // namespace
} // namespace vimo
