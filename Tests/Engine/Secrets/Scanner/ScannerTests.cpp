// The scanner's mechanics: the scanned head, the keyword prefilter, ranges, overlaps and its work limits.
#include "Engine/Secrets/SecretRules.h"
#include "Engine/Secrets/SecretScanner.h"
#include "Support/SecretTexts.h"
#include "TokenText.h"

#include <QtConcurrent>
#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

QString filler(qsizetype n) {
    return QString(n, QLatin1Char('x'));
}

} // namespace

TEST(Scanner, EmptyAndKeywordFreeTextsGiveNothing) {
    const SecretScanner scanner;
    EXPECT_TRUE(scanner.scan(QString(), true).isEmpty());
    const QString prose = QStringLiteral("Meeting moved to Thursday, bring the slides and the budget numbers.");
    EXPECT_TRUE(scanner.keywords(scanner.head(prose).lowercasedBytes).isEmpty());
    EXPECT_TRUE(scanner.scan(prose, true).isEmpty());
}

TEST(Scanner, NoKeywordMeansNoExpressionRuns) {
    // A rule without keywords would match anything, yet runs only once some keyword of another rule is present.
    const SecretScanner scanner({simpleRule("any", "(a+)", {}), simpleRule("keyed", "(zz)", {"zz"})});
    EXPECT_TRUE(scanner.scan(QStringLiteral("aaa"), true).isEmpty());
    const auto matches = scanner.scan(QStringLiteral("aaa zz"), true);
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[0], (SecretMatch{"any", {0, 3}}));
    EXPECT_EQ(matches[1], (SecretMatch{"keyed", {4, 6}}));
}

TEST(Scanner, KeywordsAreMatchedInASCIILowerCaseOnly) {
    const SecretScanner scanner;
    const auto present = scanner.keywords(scanner.head(QStringLiteral("GHP_ and BeArEr")).lowercasedBytes);
    EXPECT_TRUE(present.contains("ghp_"));
    EXPECT_TRUE(present.contains("bearer"));
    // Only A-Z are lowered; other bytes stay as they are.
    EXPECT_EQ(scanner.head(QStringLiteral("PassW\u00c9")).lowercasedBytes, QByteArray("passw\xc3\x89"));
}

TEST(Scanner, HeadStopsAtTheByteLimitOnACharacterBoundary) {
    struct Case {
        const char* name;
        QString text;
        qsizetype limit;
        qsizetype expectedUTF16;
    } cases[] = {
        {"shorter than the limit", QStringLiteral("abc"), 10, 3},
        {"exact ASCII cut", filler(20), 10, 10},
        {"cut inside a two-byte letter", filler(9) + QStringLiteral("\u00e9z"), 10, 9},
        {"cut after a two-byte letter", filler(8) + QStringLiteral("\u00e9z"), 10, 9},
        {"cut inside a surrogate pair", filler(8) + QString::fromUcs4(U"\U0001F511") + QStringLiteral("z"), 10, 8},
        {"cut between a letter and its combining mark", filler(9) + QStringLiteral("e\u0301z"), 10, 9},
        {"cut inside CR LF", filler(9) + QStringLiteral("\r\nz"), 10, 9},
        {"cut after CR LF", filler(8) + QStringLiteral("\r\nz"), 10, 10},
        {"cut inside a flag", filler(2) + QString::fromUcs4(U"\U0001F1E9\U0001F1EA") + QStringLiteral("z"), 7, 2},
    };
    for (const Case& c : cases) {
        const SecretScanner scanner(SecretRules::all(), c.limit);
        const auto head = scanner.head(c.text);
        EXPECT_EQ(head.utf16Length, c.expectedUTF16) << c.name;
        EXPECT_EQ(head.lowercasedBytes, c.text.left(c.expectedUTF16).toUtf8()) << c.name;
    }
}

TEST(Scanner, SecretCutByTheLimitEndsAtTheCut) {
    const QString key = QStringLiteral("sk-ant-api03-") + urlSafe(60);
    const QString text = filler(65'500) + QStringLiteral(" ") + key + QStringLiteral(" trailing");
    const SecretScanner scanner;
    const auto matches = scanner.scan(text, true);
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].kind, "anthropic-api-key");
    EXPECT_EQ(matches[0].range, (TextRange{65'501, 65'536}));
}

TEST(Scanner, FixedLengthTokenCutShortIsNotReported) {
    const QString token = QStringLiteral("ghp_") + alnum(36);
    const SecretScanner scanner;
    const QString cut = filler(65'536 - 21) + QStringLiteral(" ") + token;
    EXPECT_TRUE(scanner.scan(cut, true).isEmpty());
    const QString whole = filler(65'536 - 41) + QStringLiteral(" ") + token; // ends exactly at the limit
    EXPECT_EQ(scanner.scan(whole, true).size(), 1);
    // Nothing past the head is reported, however plainly it is a secret.
    const QString past = filler(70'000) + QStringLiteral(" ") + token;
    EXPECT_TRUE(scanner.scan(past, true).isEmpty());
}

TEST(Scanner, RangesAreUTF16OffsetsOfTheGivenText) {
    const QString token = QStringLiteral("ghp_") + alnum(36);
    // Astral and combining characters before the token shift UTF-16 offsets differently from bytes or scalars.
    const QString text = QString::fromUcs4(U"\U0001F511 ca\u0301fe\u0301: ") + token + QStringLiteral(" \u00e9");
    const auto matches = SecretScanner().scan(text, true);
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(text.mid(matches[0].range.lower, matches[0].range.length()), token);
    EXPECT_EQ(matches[0].range.lower, text.indexOf(token));
}

TEST(Scanner, MatchesAreAscendingAndDisjoint) {
    const QString a = QStringLiteral("ghp_") + alnum(36);
    const QString b = QStringLiteral("npm_") + alnum(36, 3);
    const QString c = QStringLiteral("AIza") + urlSafe(35);
    const QString text = b + QStringLiteral("\n") + c + QStringLiteral("\npassword: \"s3cret-pass\"\n") + a;
    const auto matches = SecretScanner().scan(text, true);
    ASSERT_EQ(matches.size(), 4);
    QStringList kinds;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        kinds << matches[i].kind;
        if (i > 0)
            EXPECT_GE(matches[i].range.lower, matches[i - 1].range.upper);
    }
    EXPECT_EQ(kinds, (QStringList{"npm-access-token", "gcp-api-key", "password", "github-pat"}));
}

TEST(Scanner, AlternateGroupsAreTriedInOrder) {
    SecretRule r = simpleRule("alt", "(?:a(\\d+)|b(\\d+)|c(\\d+))", {"a", "b", "c"});
    r.alternateSecretGroups = {3, 2};
    const auto matches = SecretScanner({r}).scan(QStringLiteral("a1 b22 c333"), true);
    ASSERT_EQ(matches.size(), 3);
    EXPECT_EQ(matches[0].range, (TextRange{1, 2}));
    EXPECT_EQ(matches[1].range, (TextRange{4, 6}));
    EXPECT_EQ(matches[2].range, (TextRange{8, 11}));
}

TEST(Scanner, CatastrophicPatternGivesUpInsteadOfHanging) {
    // Exponential backtracking on a short input: the step limit ends the search, the scan still returns, and the
    // other rules still run.
    const SecretScanner scanner({simpleRule("evil", "((a+)+)$", {"a"}), simpleRule("ok", "(zz)", {"zz"})});
    const QString text = QString(40, QLatin1Char('a')) + QStringLiteral("! zz");
    const auto matches = scanner.scan(text, true);
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].kind, "ok");
    EXPECT_GE(scanner.abandonedSearches(), 1u);
}

TEST(Scanner, AdversarialKeywordRepeatsFinishWithinTheBudget) {
    // Every rule's keywords repeated over a whole head, and a 5 MB clip: both return, with real matches intact.
    const QString big = keywordRepeats(5'000'000);
    const QString token = QStringLiteral("ghp_") + alnum(36);
    const SecretScanner scanner;
    const auto matches = scanner.scan(token + QStringLiteral(" ") + big, true);
    ASSERT_FALSE(matches.isEmpty());
    EXPECT_EQ(matches[0].kind, "github-pat");
    EXPECT_EQ(scanner.abandonedSearches(), 0u);
}

TEST(Scanner, ConcurrentScansAgree) {
    const QString text = QStringLiteral("api_key=Zx9Qw8Er7Ty6Ui5Op4As3Df2 and ghp_") + alnum(36);
    const SecretScanner scanner;
    const auto expected = scanner.scan(text, true);
    QList<int> jobs(64);
    const QList<QList<SecretMatch>> results =
        QtConcurrent::blockingMapped(jobs, [&](int) { return scanner.scan(text, true); });
    for (const auto& r : results)
        EXPECT_EQ(r, expected);
}

TEST(ScannerDeathTest, InvalidPatternStopsConstruction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(SecretScanner({simpleRule("broken-rule", "([a-", {"a"})}),
                 "Invalid secret rule pattern for id broken-rule");
}
