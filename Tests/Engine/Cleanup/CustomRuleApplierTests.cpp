/*
 * Tests for running a list of user rules over a text. Each test builds an applier around a regex
 * budget, hands it rules, a text and an optional source application id, and checks what comes
 * back: the new text, the ids of the rules that changed it and the ids of the rules that ran out
 * of time. The rules form a chain, so their order in the list matters. The slow-pattern test
 * builds its own budget on a clock that moves at every read, so that running out does not depend
 * on the machine.
 */
#include "CleanupTestSupport.h"
#include "Engine/Cleanup/CustomRuleApplier.h"

#include <gtest/gtest.h>

namespace vimo {
namespace {

using test::regexRule;
using test::textRule;

// Stands for a text whose application is unknown. Rules without a scope still run then, while a
// rule scoped to an application does not.
const std::optional<QString> noSource;

TEST(CustomRuleApplier, ScopedRulesApplyOnlyToTheirApplicationExactly) {
    const CustomRuleApplier applier{test::stillBudget()};
    const CleanupRule scoped =
        test::rule(CleanupRule::MatchKind::text, QStringLiteral("a"), QStringLiteral("b"),
                   CleanupRule::Scope::forApp(AppRef{QStringLiteral("org.ed"), QStringLiteral("Ed")}));
    EXPECT_EQ(applier.apply({scoped}, QStringLiteral("aaa"), noSource).text, QStringLiteral("aaa"));
    // Ids are compared with case: "org.Ed" is not "org.ed", so the rule stays out.
    EXPECT_EQ(applier.apply({scoped}, QStringLiteral("aaa"), QStringLiteral("org.Ed")).text, QStringLiteral("aaa"));
    const auto out = applier.apply({scoped}, QStringLiteral("aaa"), QStringLiteral("org.ed"));
    EXPECT_EQ(out.text, QStringLiteral("bbb"));
    // Three replacements by one rule still list its id once.
    EXPECT_EQ(out.appliedRuleIDs, QList<QUuid>{scoped.id});
}

TEST(CustomRuleApplier, ARuleScopedToAPresetApplicationAppliesInItsLinuxBuilds) {
    const CustomRuleApplier applier{test::stillBudget()};
    const CleanupRule scoped = test::rule(
        CleanupRule::MatchKind::text, QStringLiteral("a"), QStringLiteral("b"),
        CleanupRule::Scope::forApp(AppRef{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack")}));
    // The rule is stored with the preset identifier, yet the ids "slack" and "com.slack.Slack"
    // count as the same application. "Slack" fails because neither the display name nor a
    // different case is accepted as an id.
    const struct {
        const char* source;
        const char* text;
    } cases[] = {
        {"slack", "bbb"},   {"com.slack.Slack", "bbb"}, {"com.tinyspeck.slackmacgap", "bbb"},
        {"discord", "aaa"}, {"Slack", "aaa"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applier.apply({scoped}, QStringLiteral("aaa"), QString::fromLatin1(c.source)).text,
                  QString::fromLatin1(c.text))
            << c.source;
    // And a rule kept with the desktop id the user picked applies to a copy announced by preset identifier.
    const CleanupRule picked =
        test::rule(CleanupRule::MatchKind::text, QStringLiteral("a"), QStringLiteral("b"),
                   CleanupRule::Scope::forApp(AppRef{QStringLiteral("slack"), QStringLiteral("Slack")}));
    EXPECT_EQ(applier.apply({picked}, QStringLiteral("aaa"), QStringLiteral("com.tinyspeck.slackmacgap")).text,
              QStringLiteral("bbb"));
}

TEST(CustomRuleApplier, RulesRunInOrderEachOnThePreviousOutput) {
    const CustomRuleApplier applier{test::stillBudget()};
    CleanupRule disabled = textRule(QStringLiteral("x"), QStringLiteral("y"));
    disabled.isEnabled = false;
    const CleanupRule first = textRule(QStringLiteral("cat"), QStringLiteral("dog"));
    const CleanupRule second = regexRule(QStringLiteral("^dog"), QStringLiteral("wolf"));
    const CleanupRule empty = textRule(QString(), QStringLiteral("z"));
    const CleanupRule same = regexRule(QStringLiteral("(wolf)"), QStringLiteral("$1"));
    // On "cat x" the disabled rule would have made "cat y" but is passed over. The first rule
    // gives "dog x", and only then can "^dog" match and give "wolf x". The empty pattern does
    // nothing, and the last rule puts "wolf" back in place of itself.
    const auto out = applier.apply({disabled, first, second, empty, same}, QStringLiteral("cat x"), noSource);
    EXPECT_EQ(out.text, QStringLiteral("wolf x"));
    EXPECT_EQ(out.appliedRuleIDs, (QList<QUuid>{first.id, second.id})); // a rule that changes nothing is not listed
    EXPECT_TRUE(out.timedOutRuleIDs.isEmpty());
}

TEST(CustomRuleApplier, LiteralRulesTakeRegexCharactersLiterally) {
    const CustomRuleApplier applier{test::stillBudget()};
    // Read as a regex, the pattern would match from the first "a" through "axxb". As literal text
    // it matches one place only, and the replacement goes in without "$1" or the backslash being
    // expanded. "A.*B" stays because case counts.
    const auto out = applier.apply({textRule(QStringLiteral("a.*b"), QStringLiteral("$1\\"))},
                                   QStringLiteral("a.*b axxb A.*B"), noSource);
    EXPECT_EQ(out.text, QStringLiteral("$1\\ axxb A.*B"));
}

TEST(CustomRuleApplier, ReplacementTemplatesExpandGroupsAndEscapes) {
    // The templates are C++ literals, so "\\$1" is a backslash, a dollar sign and a 1, and the
    // backslash makes the dollar sign plain text. "\\\\$1" is an escaped backslash followed by
    // group 1, hence "\ann". In "$12" the pattern has just two groups, so group 1 is taken and the
    // 2 is text.
    const CustomRuleApplier applier{test::stillBudget()};
    struct Case {
        QString pattern, replacement, input, expected;
    } cases[] = {
        {"(\\w+)@(\\w+)", "$1", "ann@host, bob@example", "ann, bob"},
        {"(\\w+)@(\\w+)", "\\$1", "ann@host", "$1"},
        {"(\\w+)@(\\w+)", "$2 at $1 ($0)", "ann@host", "host at ann (ann@host)"},
        {"(\\w+)@(\\w+)", "\\\\$1", "ann@host", "\\ann"},
        {"(\\w+)@(\\w+)", "[$5]", "ann@host", "[]"},  // a group the pattern lacks reads as empty
        {"(\\w+)@(\\w+)", "$12", "ann@host", "ann2"}, // only as many digits as name a group
        {"(a)|(b)", "<$2>", "ab", "<><b>"},           // a group that took no part reads as empty
        {"(\\d+)", "$", "a1b22", "a$b$"},             // a dollar sign without a digit is literal
        {"x", "end\\", "x", "end\\"},                 // a lone backslash at the end stays
    };
    for (const Case& c : cases) {
        const auto out = applier.apply({regexRule(c.pattern, c.replacement)}, c.input, noSource);
        EXPECT_EQ(out.text, c.expected) << c.pattern.toStdString() << " / " << c.replacement.toStdString();
    }
}

TEST(CustomRuleApplier, ZeroLengthMatchesAndAnchorsFollowTheWholeText) {
    const CustomRuleApplier applier{test::stillBudget()};
    // Without (?m) the anchor matches at the start of the whole text, not after each line break,
    // so the second line gets no prefix.
    EXPECT_EQ(
        applier.apply({regexRule(QStringLiteral("^"), QStringLiteral("> "))}, QStringLiteral("a\nb"), noSource).text,
        QStringLiteral("> a\nb"));
    EXPECT_EQ(
        applier.apply({regexRule(QStringLiteral("(?m)^"), QStringLiteral("> "))}, QStringLiteral("a\nb"), noSource)
            .text,
        QStringLiteral("> a\n> b"));
    // "x*" matches the empty string at positions 0, 1 and 2 of "ab", which gives three dashes. The
    // search has to step forward after an empty match, or it would find the same place forever.
    EXPECT_EQ(
        applier.apply({regexRule(QStringLiteral("x*"), QStringLiteral("-"))}, QStringLiteral("ab"), noSource).text,
        QStringLiteral("-a-b-"));
}

TEST(CustomRuleApplier, BadPatternsAreSkippedSilentlyAndSlowOnesReported) {
    // Each read moves the clock by 0.06 s against a budget of 0.1 s, so the second read after the
    // start sees 0.12 s gone and the search is given up.
    const auto time = test::FakeMonotonicTime::jumping(0.06);
    const CustomRuleApplier applier{RegexBudget(time, 0.1)};
    const CleanupRule broken = regexRule(QStringLiteral("("), QStringLiteral("x"));
    const CleanupRule slow = regexRule(QStringLiteral("(a+)+$"), QStringLiteral("x"));
    const CleanupRule literal = textRule(QStringLiteral("b"), QStringLiteral("c"));
    // The closing "b" keeps "$" from matching after the run of a's, so "(a+)+$" tries the many
    // ways to split 30 letters before it can fail.
    const QString input = QString(30, u'a') + u'b';
    const auto out = applier.apply({broken, slow, literal}, input, noSource);
    // A failed rule does not end the list: the literal rule still turns "b" into "c". The broken
    // pattern shows up in neither id list, the slow one only among the timed-out ids.
    EXPECT_EQ(out.text, QString(30, u'a') + u'c');
    EXPECT_EQ(out.appliedRuleIDs, QList<QUuid>{literal.id});
    EXPECT_EQ(out.timedOutRuleIDs, QList<QUuid>{slow.id});
}

TEST(CustomRuleApplier, TextsOverTheSizeLimitSkipAllRules) {
    const CustomRuleApplier applier{test::stillBudget()};
    const CleanupRule r = textRule(QStringLiteral("é"), QStringLiteral("e"));
    // "é" is two UTF-8 bytes: the limit is in bytes, not characters.
    const QString atLimit = QString(CustomRuleApplier::maxTextUtf8Bytes / 2, u'\u00e9');
    // The limit itself is still allowed: half as many two-byte characters as the limit has bytes
    // fill it exactly.
    const auto inside = applier.apply({r}, atLimit, noSource);
    EXPECT_EQ(inside.appliedRuleIDs, QList<QUuid>{r.id});
    // One ASCII letter adds one byte and crosses the limit. The text must then come back whole,
    // neither cut nor partly processed.
    const QString over = atLimit + u'x';
    const auto outside = applier.apply({r}, over, noSource);
    EXPECT_EQ(outside.text, over);
    EXPECT_TRUE(outside.appliedRuleIDs.isEmpty());
}

} // namespace
} // namespace vimo
