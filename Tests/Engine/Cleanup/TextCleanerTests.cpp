/*
 * Tests for the whole cleaning pipeline: chat sender lines, chat timestamps, tracking parameters
 * and then the user's own rules, each stage working on the text left by the one before. The chat
 * stages depend on the source application; the tracking stage does not. A result carries the text,
 * the ids of the rules that changed it, a timestamp count and the removed ranges, while rules that
 * ran out of time are reported through a hook. The helpers build a cleaner on a fake clock and a
 * sample chat that gives every built-in stage something to do.
 */
#include "CleanupTestSupport.h"
#include "Engine/Cleanup/TextCleaner.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vimo {
namespace {

const QString slack = QStringLiteral("com.tinyspeck.slackmacgap");

TextCleaner cleaner(std::shared_ptr<test::FakeMonotonicTime> time = test::FakeMonotonicTime::still(),
                    std::function<void(const QList<QString>&)> hook = {}) {
    // The same budget goes to the custom rules and to the cleaner itself, so both kinds of rules
    // are measured by one clock and one limit of 0.1 s.
    const RegexBudget budget(time, 0.1);
    return TextCleaner(TrackingParameterStripper(), CustomRuleApplier{budget}, budget, std::move(hook));
}

CleanupOptions allOn(QList<CleanupRule> rules = {}) {
    CleanupOptions o;
    o.removeChatTimestamps = true;
    o.removeChatSenderNames = true;
    o.stripTrackingParameters = true;
    o.customRules = std::move(rules);
    return o;
}

// The first line is a sender with a time, the second ends in a time, and the third has a time in
// the middle, where removing it must leave a line break between "Bob" and "Thanks".
const QString chat = QStringLiteral("Ann Lee  [9:05 AM]\n"
                                    "Look https://e.com/?utm_source=x [9:06]\n"
                                    "Bob [9:07]Thanks\n");

TEST(TextCleaner, CleansSlackTextThroughEveryStageInOrder) {
    const CleanupRule custom = test::textRule(QStringLiteral("Thanks"), QStringLiteral("Thank you"));
    const CleanupResult r = cleaner().clean(chat, slack, allOn({custom}));
    EXPECT_EQ(r.text, QStringLiteral("Look https://e.com/\nBob\nThank you\n"));
    // Three times appear in the input, but the one in the sender line goes with that line and is
    // not counted.
    EXPECT_EQ(r.timestampCount, 2);
    EXPECT_EQ(r.appliedRuleIDs, (QList<QString>{"builtin.chat-senders", "builtin.chat-timestamps", "builtin.tracking",
                                                custom.idString()}));
    // Ranges of the input, although the custom rule changed the text afterwards.
    const qsizetype line2 = chat.indexOf(QStringLiteral("Look"));
    const qsizetype line3 = chat.indexOf(QStringLiteral("Bob"));
    EXPECT_EQ(
        r.removedRanges,
        (QList<TextRange>{{0, line2}, {line2 + 19, line2 + 32}, {line2 + 32, line2 + 39}, {line3 + 3, line3 + 10}}));
}

TEST(TextCleaner, ChatTextFromEveryBuildOfTheChatApplicationIsCleaned) {
    // Copied on Linux, the source is the desktop id of whichever package is installed.
    for (const char* source : {"slack", "com.slack.Slack", "slack_slack"}) {
        SCOPED_TRACE(source);
        const CleanupResult r = cleaner().clean(chat, QString::fromLatin1(source), allOn());
        EXPECT_EQ(r.text, QStringLiteral("Look https://e.com/\nBob\nThanks\n"));
        EXPECT_EQ(r.timestampCount, 2);
    }
}

TEST(TextCleaner, OtherSourcesNeverLoseChatLines) {
    // The upper-case identifier is among the foreign sources because ids are compared with case.
    for (const std::optional<QString>& source :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("org.other")),
          std::optional<QString>(QStringLiteral("COM.TINYSPECK.SLACKMACGAP")),
          std::optional<QString>(QStringLiteral("discord"))}) {
        const CleanupResult r = cleaner().clean(chat, source, allOn());
        // Only the tracking query goes. The sender line and all three times must survive.
        EXPECT_EQ(r.text, QString(chat).replace(QStringLiteral("?utm_source=x"), QString()));
        EXPECT_EQ(r.timestampCount, 0);
        EXPECT_EQ(r.appliedRuleIDs, QList<QString>{"builtin.tracking"});
    }
}

TEST(TextCleaner, WithEverythingOffTheTextComesBackAsItWas) {
    const CleanupResult r = cleaner().clean(chat, slack, CleanupOptions{});
    EXPECT_EQ(r, (CleanupResult{chat, {}, 0, {}}));
}

TEST(TextCleaner, ARuleThatReplacesByTheSameTextIsNotApplied) {
    const CleanupRule same = test::regexRule(QStringLiteral("(Bob)"), QStringLiteral("$1"));
    const CleanupRule second = test::textRule(QStringLiteral("Ann"), QStringLiteral("Anne"));
    const CleanupRule third = test::textRule(QStringLiteral("Bob"), QStringLiteral("Rob"));
    const CleanupResult r = cleaner().clean(QStringLiteral("Ann and Bob"), std::nullopt,
                                            CleanupOptions{false, false, false, {same, second, third}});
    // The second and third rules still run after one that changed nothing, and only they are
    // listed.
    EXPECT_EQ(r.text, QStringLiteral("Anne and Rob"));
    EXPECT_EQ(r.appliedRuleIDs, (QList<QString>{second.idString(), third.idString()}));
    EXPECT_TRUE(r.removedRanges.isEmpty()); // custom rules report no ranges
}

TEST(TextCleaner, TimedOutRulesGoToTheHookOnceAndLeaveTheTextAlone) {
    QList<QList<QString>> calls;
    const CleanupRule slow = test::regexRule(QStringLiteral("(a+)+$"), QStringLiteral("x"));
    QString input = QStringLiteral("Ann  [9:05]\n");
    // 240000 characters of filler keep even the quick sender pattern busy long enough to read the
    // clock, which jumps 1 s per read and so passes the limit at once.
    for (int i = 0; i < 20000; ++i)
        input += QStringLiteral("hello there\n");
    input += QString(40, u'a') + u'b';
    const CleanupResult r = cleaner(test::FakeMonotonicTime::jumping(1.0), [&](const QList<QString>& ids) {
                                calls.append(ids);
                            }).clean(input, slack, CleanupOptions{false, true, false, {slow}});
    // The sender line at the top is still there: what a search found before it timed out is thrown
    // away.
    EXPECT_EQ(r.text, input);
    EXPECT_TRUE(r.appliedRuleIDs.isEmpty());
    // Both ids arrive in a single call, in the order the rules ran, built-in before custom.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first(), (QList<QString>{"builtin.chat-senders", slow.idString()}));
}

} // namespace
} // namespace vimo

namespace vimo {
namespace {

TEST(TextCleaner, OneCleanerServesSeveralThreadsAtOnce) {
    // Capture's background preparation, pastes and previews share one cleaner.
    const TextCleaner shared = cleaner();
    const CleanupRule custom = test::regexRule(QStringLiteral("(Thanks)"), QStringLiteral("$1!"));
    const CleanupResult expected = shared.clean(chat, slack, allOn({custom}));
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            // The threads only count differences, 1600 calls in all, and the check is made once
            // after they have been joined. Joining also keeps the locals they hold by reference
            // alive long enough.
            for (int i = 0; i < 200; ++i)
                if (shared.clean(chat, slack, allOn({custom})) != expected)
                    ++mismatches;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(expected.text, QStringLiteral("Look https://e.com/\nBob\nThanks!\n"));
}

} // namespace
} // namespace vimo
