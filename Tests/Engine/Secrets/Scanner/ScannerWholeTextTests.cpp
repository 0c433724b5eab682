// The whole-text scan redaction relies on: every secret of a text of any length, each once, or no answer at all.
#include "Engine/Secrets/SecretRules.h"
#include "Engine/Secrets/SecretScanner.h"
#include "Support/SecretTexts.h"
#include "TokenText.h"

#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

// Keyword-free text that leaves word boundaries on both sides of whatever is put into it.
QString prose(qsizetype n) {
    const QString unit = QStringLiteral("the quick brown fox jumps over the lazy dog. ");
    QString out;
    while (out.size() < n)
        out += unit;
    return out.left(n);
}

QString pem(qsizetype bodyLength) {
    return QStringLiteral("-----BEGIN RSA PRIVATE KEY-----\n") + base32(bodyLength, 5) +
           QStringLiteral("\n-----END RSA PRIVATE KEY-----");
}

// A scanner whose head holds the whole text: what a scan without any step would find.
QList<SecretMatch> unsteppedScan(const QList<SecretRule>& rules, const QString& text) {
    return SecretScanner(rules, text.toUtf8().size() + 1).scan(text, true);
}

} // namespace

TEST(ScannerWholeText, FindsEverySecretOnceWhereverTheStepsFall) {
    // Steps of 65,536 bytes that overlap by kWholeTextStepOverlap: on ASCII text the first step ends at 65,536 and
    // the second begins at 65,536 - overlap. Secrets are put across both of those places, just inside and outside
    // them, and far past the head.
    const qsizetype stepEnd = SecretScanner::kDefaultMaxScanBytes;
    const qsizetype nextStart = stepEnd - SecretScanner::kWholeTextStepOverlap;
    const QString ghp = QStringLiteral("ghp_") + alnum(36);
    const QString jwt = QStringLiteral("eyJ") + urlSafe(30) + QStringLiteral(".eyJ") + urlSafe(120, 9) +
                        QStringLiteral(".") + urlSafe(43, 11);
    const QString key = pem(1'600);
    struct Case {
        const char* name;
        QString secret;
        qsizetype at;
        const char* kind;
    } cases[] = {
        {"token past the head", ghp, 70'000, "github-pat"},
        {"token far past the head", ghp, 4'000'000, "github-pat"},
        {"token straddling the first step's end", ghp, stepEnd - 20, "github-pat"},
        {"token ending at the first step's end", ghp, stepEnd - 40, "github-pat"},
        {"token starting at the first step's end", ghp, stepEnd, "github-pat"},
        {"token straddling the second step's start", ghp, nextStart - 20, "github-pat"},
        {"token in the overlap", ghp, nextStart + 100, "github-pat"},
        {"token straddling the second step's end", ghp, nextStart + stepEnd - 20, "github-pat"},
        {"web token straddling a step's end", jwt, stepEnd - 100, "jwt"},
        {"private key straddling a step's end", key, stepEnd - 800, "private-key"},
        {"private key straddling the second step's start", key, nextStart - 800, "private-key"},
        {"password straddling a step's end", QStringLiteral("password = \"hunter2-Xq9\""), stepEnd - 12, "password"},
    };
    const SecretScanner scanner;
    for (const Case& c : cases) {
        const qsizetype length = std::max<qsizetype>(c.at + c.secret.size() + 5'000, 2 * stepEnd);
        QString text = prose(length);
        text.replace(c.at - 1, c.secret.size() + 2, QLatin1Char(' ') + c.secret + QLatin1Char(' '));
        const auto matches = scanner.scanWholeText(text, true);
        ASSERT_TRUE(matches) << c.name;
        ASSERT_EQ(matches->size(), 1) << c.name;
        EXPECT_EQ((*matches)[0].kind, c.kind) << c.name;
        const QString found = text.mid((*matches)[0].range.lower, (*matches)[0].range.length());
        EXPECT_TRUE(c.secret.contains(found) && found.size() >= 10) << c.name;
        EXPECT_EQ(*matches, unsteppedScan(SecretRules::all(), text)) << c.name;
    }
}

TEST(ScannerWholeText, AgreesWithAnUnsteppedScan) {
    // Steps of 24 bytes that overlap by 12 (on ASCII text they begin at every multiple of 12): every secret below
    // straddles some step boundary.
    const QList<SecretRule> rules{simpleRule("hash", "(#[#0-9]{5})", {"#"}),
                                  simpleRule("pin", "\\b(pin[0-9]{4})\\b", {"pin"})};
    const SecretScanner scanner(rules, 24);
    const QString texts[] = {
        // A run of the first rule's characters: a step that begins inside one match must not find another one,
        // shifted against the matches an unstepped scan finds.
        QStringLiteral("abcdefg############zzzzzzzzzzzzzzzzzzzzzzzzz"),
        QStringLiteral("one pin1234 two pin5678 three pin9012 four pin3456 five"),
        QStringLiteral("xx pin12345 is not a pin but pin0000 is and so is pin1111"),
        // A step begins at the "p": the letter before it still counts.
        QStringLiteral("aaaaaaaaaaaxpin1234 bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb pin4321"),
        QString::fromUcs4(U"\U0001F511\U0001F511 pin2222 \u00e9\u00e9\u00e9 pin3333 \U0001F511 #12345 \u00e9"),
    };
    for (const QString& text : texts) {
        const auto matches = scanner.scanWholeText(text, true);
        ASSERT_TRUE(matches) << qPrintable(text);
        EXPECT_EQ(*matches, unsteppedScan(rules, text)) << qPrintable(text);
        EXPECT_FALSE(matches->isEmpty()) << qPrintable(text);
    }
}

TEST(ScannerWholeText, TextWithinTheHeadGivesWhatTheHeadScanGives) {
    const SecretScanner scanner;
    const QString texts[] = {
        QString(),
        QStringLiteral("nothing to see"),
        QStringLiteral("api_key=Zx9Qw8Er7Ty6Ui5Op4As3Df2 and ghp_") + alnum(36),
        QStringLiteral("Authorization: Bearer ") + urlSafe(40) + QStringLiteral("\npassword: \"s3cret-pass\""),
        pem(64) + QStringLiteral("\n") + pem(64),
    };
    for (const QString& text : texts) {
        const auto whole = scanner.scanWholeText(text, true);
        ASSERT_TRUE(whole);
        EXPECT_EQ(*whole, scanner.scan(text, true));
    }
}

TEST(ScannerWholeText, GivesNoAnswerWhenItCannotScanToTheEnd) {
    const QString keywordsThroughout = keywordRepeats(1'000'000);
    const QString ghp = QStringLiteral("ghp_") + alnum(36);

    // The whole-text limit spent before the end: the head scan still answers with what it found.
    const SecretScanner tight(SecretRules::all(), SecretScanner::kDefaultMaxScanBytes, 20);
    EXPECT_FALSE(tight.scanWholeText(ghp + QStringLiteral(" ") + keywordsThroughout, true));
    EXPECT_EQ(tight.scan(ghp + QStringLiteral(" ") + keywordsThroughout, true).first().kind, "github-pat");
    // The default limit carries the same text to its end.
    EXPECT_TRUE(SecretScanner().scanWholeText(ghp + QStringLiteral(" ") + keywordsThroughout, true));

    // One search stopped at its own limit by exponential backtracking.
    const SecretScanner catastrophic({simpleRule("evil", "((a+)+)$", {"a"}), simpleRule("ok", "(zz)", {"zz"})});
    const QString evil = QString(40, QLatin1Char('a')) + QStringLiteral("! zz");
    EXPECT_FALSE(catastrophic.scanWholeText(evil, true));
    EXPECT_EQ(catastrophic.scan(evil, true).size(), 1);

    // A match longer than the overlap that runs on past a step's end might go on: the rest was not seen whole.
    const QString longKey = QStringLiteral("sk-ant-api03-") + urlSafe(30'000);
    QString text = prose(200'000);
    text.replace(39'999, longKey.size() + 2, QLatin1Char(' ') + longKey + QLatin1Char(' '));
    EXPECT_FALSE(SecretScanner().scanWholeText(text, true));
}
