#include "CleanupTestSupport.h"
#include "Engine/Cleanup/ChatCleanupRules.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

using ChatCleanupRules::Outcome;

struct ChatCase {
    QString input;
    QString expected;
    qsizetype removed;
};

TEST(ChatCleanupRules, RemovesSenderHeaderLinesWithTheirLineBreak) {
    const ChatCase cases[] = {
        {"Ann Lee  [9:05 AM]\nHello there\n", "Hello there\n", 1},
        {"Ann Lee  [9:05PM]  \r\nHi\r\n", "Hi\r\n", 1},
        {"Ann Lee [9:05 AM]\nHello", "Ann Lee [9:05 AM]\nHello", 0}, // one blank: no header
        {"  Ann  [9:05]\nHi", "  Ann  [9:05]\nHi", 0},               // must start with a non-blank
        {"Ann  [9:05:30]\nHi", "Ann  [9:05:30]\nHi", 0},             // seconds: not a time
    };
    for (const ChatCase& c : cases) {
        TrackedText t(c.input);
        EXPECT_EQ(ChatCleanupRules::removeSenders(t, test::stillBudget()), (Outcome{c.removed, false}))
            << c.input.toStdString();
        EXPECT_EQ(t.content(), c.expected) << c.input.toStdString();
    }
    // "Bob\t\t[10:30]" at the very end is a header too (a tab pair counts as two blanks).
    TrackedText last(QStringLiteral("Hi\nBob\t\t[10:30]"));
    EXPECT_EQ(ChatCleanupRules::removeSenders(last, test::stillBudget()).removed, 1);
    EXPECT_EQ(last.content(), QStringLiteral("Hi\n"));
}

TEST(ChatCleanupRules, RemovesTrailingAndLeadingTimestamps) {
    const ChatCase cases[] = {
        {"Ann Lee [9:05 AM]\nHello", "Ann Lee\nHello", 1},
        {"see you soon [10:30]", "see you soon", 1},
        {"see you soon\t[10:30 PM]  ", "see you soon", 1},
        {"Ann [9:05]Hello there", "Ann\nHello there", 1},
        {"Ann [9:05]Hi\r\nBob [9:06]Yo\r\n", "Ann\r\nHi\r\nBob\r\nYo\r\n", 2},
        {"Ann [9:05]Hi\nBob [9:06]Yo\n", "Ann\nHi\nBob\nYo\n", 2},
        {"we meet at 9:05 today", "we meet at 9:05 today", 0},
        {"we meet [9:05:30]", "we meet [9:05:30]", 0},
        {"Ann [9:05] Hello", "Ann [9:05] Hello", 0}, // a blank after the time: neither form
        {"[9:05]", "[9:05]", 0},
    };
    for (const ChatCase& c : cases) {
        TrackedText t(c.input);
        EXPECT_EQ(ChatCleanupRules::removeTimestamps(t, test::stillBudget()), (Outcome{c.removed, false}))
            << c.input.toStdString();
        EXPECT_EQ(t.content(), c.expected) << c.input.toStdString();
    }
}

TEST(ChatCleanupRules, ATimeOutInTheLeadingPassUndoesTheTrailingPass) {
    QString input;
    for (int i = 0; i < 200; ++i)
        input += QStringLiteral("done [9:05]\nAnn [9:06]Hi\nplain text\n");
    // Count the reads the trailing search makes, then let time jump from the leading search on.
    const auto counter = test::FakeMonotonicTime::still();
    ASSERT_TRUE(RegexBudget(counter, 0.1).matches(ChatCleanupRules::trailingTimestamp(), input));
    const auto time = test::FakeMonotonicTime::jumpingAfter(counter->reads(), 1.0);

    TrackedText t(input);
    EXPECT_EQ(ChatCleanupRules::removeTimestamps(t, RegexBudget(time, 0.1)), (Outcome{0, true}));
    EXPECT_EQ(t.content(), input);
    EXPECT_TRUE(t.removedRanges().isEmpty());
}

TEST(ChatCleanupRules, ATimeOutLeavesTheSenderLinesInPlace) {
    // Long enough for the engine to report progress while it searches.
    QString input = QStringLiteral("Ann  [9:05]\n");
    for (int i = 0; i < 20000; ++i)
        input += QStringLiteral("Hi there\n");
    TrackedText t(input);
    EXPECT_EQ(ChatCleanupRules::removeSenders(t, RegexBudget(test::FakeMonotonicTime::jumping(1.0), 0.1)),
              (Outcome{0, true}));
    EXPECT_EQ(t.content(), input);
}

} // namespace
} // namespace vimo
