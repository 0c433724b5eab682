#include "Engine/Secrets/Redactor.h"
#include "Engine/Secrets/SecretScanner.h"

#include <gtest/gtest.h>

using namespace vimo;

namespace {

const QString kBullets = QString(8, QChar(0x2022));

SecretMatch match(const char* kind, qsizetype lower, qsizetype upper) {
    return SecretMatch{QString::fromLatin1(kind), TextRange{lower, upper}};
}

} // namespace

TEST(Redaction, MaskOfOneValue) {
    struct Case {
        const char* name;
        QString value;
        QString mask;
    } cases[] = {
        {"19 characters", QString(19, QLatin1Char('a')), kBullets},
        {"20 characters, no separator", QStringLiteral("abcdefghijklmnop1234"), kBullets + QStringLiteral("1234")},
        {"24 characters, separator third", QStringLiteral("ab_defghijklmnopqrstuvwx"),
         QStringLiteral("ab_") + kBullets},
        {"28 characters, separator third", QStringLiteral("ab_defghijklmnopqrstuvwxWXYZ"),
         QStringLiteral("ab_") + kBullets + QStringLiteral("WXYZ")},
        {"vendor prefix", QStringLiteral("ghp_") + QString(36, QLatin1Char('k')) + QStringLiteral("9876"),
         QStringLiteral("ghp_") + kBullets + QStringLiteral("9876")},
        {"separator later than fourth keeps four", QStringLiteral("abcdefg-") + QString(32, QLatin1Char('z')),
         QStringLiteral("abcd") + kBullets + QStringLiteral("zzzz")},
        {"leading dash keeps no prefix", QStringLiteral("-") + QString(27, QLatin1Char('q')) + QStringLiteral("TAIL"),
         kBullets + QStringLiteral("TAIL")},
        {"leading underscore keeps no prefix",
         QStringLiteral("_") + QString(30, QLatin1Char('q')) + QStringLiteral("TAIL"),
         kBullets + QStringLiteral("TAIL")},
        {"separator past the 32nd character is not looked for", QString(33, QLatin1Char('r')) + QStringLiteral("_end"),
         kBullets + QStringLiteral("_end")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Redactor::mask(c.value), c.mask) << c.name;
}

TEST(Redaction, MaskCountsCharactersNotUTF16Units) {
    // 19 astral characters are 38 UTF-16 units: still only bullets. 20 keep the last four whole characters.
    QString key;
    for (int i = 0; i < 19; ++i)
        key += QString::fromUcs4(U"\U0001F511");
    EXPECT_EQ(Redactor::mask(key), kBullets);
    const QString e = QStringLiteral("e\u0301"); // one character, two units
    QString twenty;
    for (int i = 0; i < 20; ++i)
        twenty += e;
    EXPECT_EQ(Redactor::mask(twenty), kBullets + e + e + e + e);
}

TEST(Redaction, RedactAndMaskReplaceInTextOrder) {
    const Redactor r;
    const QString text = QStringLiteral("a=SECRET1\nb=SECRET2!");
    const QList<SecretMatch> matches{match("k2", 12, 19), match("k1", 2, 9)}; // given out of order
    EXPECT_EQ(r.redact(text, matches), QStringLiteral("a=[REDACTED:k1]\nb=[REDACTED:k2]!"));
    EXPECT_EQ(r.mask(text, matches),
              QStringLiteral("a=") + kBullets + QStringLiteral("\nb=") + kBullets + QStringLiteral("!"));
    EXPECT_EQ(r.redact(text, {}), text);
}

TEST(Redaction, UnusableMatchesAreSkippedWhole) {
    const Redactor r;
    const QString text = QStringLiteral("0123456789");
    struct Case {
        const char* name;
        QList<SecretMatch> matches;
        QString redacted;
    } cases[] = {
        {"overlap keeps the first", {match("a", 2, 6), match("b", 4, 8)}, QStringLiteral("01[REDACTED:a]6789")},
        {"equal starts keep the given order",
         {match("a", 2, 4), match("b", 2, 8)},
         QStringLiteral("01[REDACTED:a]456789")},
        {"empty range", {match("a", 3, 3)}, text},
        {"past the end", {match("a", 8, 11)}, text},
        {"negative start", {match("a", -1, 2)}, text},
        {"adjacent", {match("a", 0, 2), match("b", 2, 4)}, QStringLiteral("[REDACTED:a][REDACTED:b]456789")},
        {"whole text", {match("likely-password", 0, 10)}, QStringLiteral("[REDACTED:likely-password]")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.redact(text, c.matches), c.redacted) << c.name;
}

TEST(Redaction, ScannerRangesRedactTheSameText) {
    // Ranges are UTF-16 offsets: text before the secret with astral and combining characters must not shift them.
    const QString token = QStringLiteral("ghp_ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkl");
    const QString text = QString::fromUcs4(U"\U0001F511 cle\u0301: ") + token + QStringLiteral("\nnext line \u00e9");
    const auto matches = SecretScanner().scan(text, true);
    ASSERT_EQ(matches.size(), 1);
    const Redactor r;
    EXPECT_EQ(r.redact(text, matches),
              QString::fromUcs4(U"\U0001F511 cle\u0301: [REDACTED:github-pat]\nnext line \u00e9"));
    EXPECT_EQ(r.mask(text, matches),
              QString::fromUcs4(U"\U0001F511 cle\u0301: ghp_") + kBullets + QStringLiteral("ijkl\nnext line \u00e9"));
}
