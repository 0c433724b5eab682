// Every rule of the built-in table against its documented positive and negative examples.
#include "Engine/Secrets/SecretRules.h"
#include "Engine/Secrets/SecretScanner.h"
#include "TokenText.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

struct Found {
    QString kind;
    QString value;
    friend bool operator==(const Found&, const Found&) = default;
};

std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << qPrintable(f.kind) << ":" << qPrintable(f.value);
}

struct Case {
    const char* name;
    QString text;
    QList<Found> expected; // empty: nothing is reported
    bool passwordContext = true;
};

QList<Found> found(const QString& text, const QList<SecretMatch>& matches) {
    QList<Found> out;
    for (const SecretMatch& m : matches)
        out.append(Found{m.kind, text.mid(m.range.lower, m.range.length())});
    return out;
}

QString pem(const char* algorithm, qsizetype bodyLength, const char* end = nullptr) {
    const QString alg = QString::fromLatin1(algorithm);
    const QString closing = end ? QString::fromLatin1(end) : alg;
    return QStringLiteral("-----BEGIN ") + alg + QStringLiteral("PRIVATE KEY-----") + base32(bodyLength, 3) +
           QStringLiteral("-----END ") + closing + QStringLiteral("PRIVATE KEY-----");
}

const SecretScanner& scanner() {
    static const SecretScanner s;
    return s;
}

QList<Case> cases() {
    const QString aws = QStringLiteral("AKIA") + base32(16);
    const QString ghp = QStringLiteral("ghp_") + alnum(36);
    const QString fine = QStringLiteral("github_pat_") + alnum(22) + QStringLiteral("_") + alnum(59);
    const QString glpat = QStringLiteral("glpat-") + urlSafe(20);
    const QString slack = QStringLiteral("xoxb-") + QStringLiteral("1234567890-1234567890123-") + alnum(24);
    const QString hook = QStringLiteral("https://hooks.slack.com/services/T0") + alnum(8) + QStringLiteral("/B0") +
                         alnum(8) + QStringLiteral("/") + alnum(24);
    const QString stripe = QStringLiteral("sk_live_") + alnum(24);
    const QString ant = QStringLiteral("sk-ant-api03-") + urlSafe(60);
    const QString proj = QStringLiteral("sk-proj-") + urlSafe(48);
    const QString classic = QStringLiteral("sk-") + alnum(48);
    const QString gcp = QStringLiteral("AIza") + urlSafe(35);
    const QString npm = QStringLiteral("npm_") + alnum(36);
    const QString pypi = QStringLiteral("pypi-AgEIcHlwaS5vcmc") + urlSafe(70);
    const QString sendgrid = QStringLiteral("SG.") + urlSafe(22) + QStringLiteral(".") + urlSafe(43, 9);
    const QString twilio = QStringLiteral("SK") + hexChars(32);
    const QString jwt = QStringLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6Ik"
                                       "pvaG4gRG9lIn0.") +
                        urlSafe(43);
    const QString bearerValue = alnum(40, 5);
    const QString key = QStringLiteral("Zx9Qw8Er7Ty6Ui5Op4As3Df2");
    const QString uuid = QStringLiteral("123e4567-e89b-12d3-a456-426614174000");

    return {
        // 0: cloud access key IDs, with an entropy test
        {"aws AKIA", QStringLiteral("key id ") + aws + QStringLiteral(" used"), {{"aws-access-token", aws}}},
        {"aws A3T + any capital",
         QStringLiteral("A3TX") + base32(16),
         {{"aws-access-token", QStringLiteral("A3TX") + base32(16)}}},
        {"aws ASIA",
         QStringLiteral("ASIA") + base32(16, 2),
         {{"aws-access-token", QStringLiteral("ASIA") + base32(16, 2)}}},
        {"aws documented example is a placeholder", QStringLiteral("AKIAIOSFODNN7EXAMPLE"), {}},
        {"aws low entropy", QStringLiteral("AKIAAAAAAAAAAAAAAAAA"), {}},
        {"aws 15 characters", QStringLiteral("AKIA") + base32(15), {}},
        {"aws followed by a token character", aws + QStringLiteral("-x"), {}},
        {"aws lower case", aws.toLower(), {}},
        {"aws digit outside base32", QStringLiteral("AKIA") + base32(15) + QStringLiteral("1"), {}},

        // 1-5: code host classic tokens
        {"github-pat", QStringLiteral("export GH=") + ghp, {{"github-pat", ghp}}},
        {"github-oauth", QStringLiteral("gho_") + alnum(36), {{"github-oauth", QStringLiteral("gho_") + alnum(36)}}},
        {"github-app-token",
         QStringLiteral("ghu_") + alnum(36),
         {{"github-app-token", QStringLiteral("ghu_") + alnum(36)}}},
        {"github-server-token",
         QStringLiteral("ghs_") + alnum(36),
         {{"github-server-token", QStringLiteral("ghs_") + alnum(36)}}},
        {"github-refresh-token",
         QStringLiteral("ghr_") + alnum(36),
         {{"github-refresh-token", QStringLiteral("ghr_") + alnum(36)}}},
        {"github 35 characters", QStringLiteral("ghp_") + alnum(35), {}},
        {"github 37 characters", QStringLiteral("ghp_") + alnum(37), {}},
        {"github prefix in capitals passes the prefilter only", QStringLiteral("GHP_") + alnum(36), {}},
        {"github glued to a word", QStringLiteral("xghp_") + alnum(36), {}},

        // 6-7
        {"github fine-grained", fine, {{"github-fine-grained-pat", fine}}},
        {"github fine-grained too short", QStringLiteral("github_pat_") + alnum(59), {}},
        {"gitlab-pat", QStringLiteral("token ") + glpat + QStringLiteral("."), {{"gitlab-pat", glpat}}},
        {"gitlab 19 characters", QStringLiteral("glpat-") + urlSafe(19), {}},

        // 8-9: chat service
        {"slack bot token", slack, {{"slack-token", slack}}},
        {"slack user token",
         QStringLiteral("xoxp-11-22-") + alnum(10),
         {{"slack-token", QStringLiteral("xoxp-11-22-") + alnum(10)}}},
        {"slack token with one run", QStringLiteral("xoxb-1234567890"), {}},
        {"slack token with two runs", QStringLiteral("xoxb-1234567890-abc"), {}},
        {"slack unknown type letter", QStringLiteral("xoxq-1234-5678-abcd"), {}},
        {"slack webhook", QStringLiteral("POST ") + hook + QStringLiteral(" now"), {{"slack-webhook-url", hook}}},
        {"slack workflow webhook",
         QStringLiteral("https://hooks.slack.com/workflows/") + alnum(30),
         {{"slack-webhook-url", QStringLiteral("https://hooks.slack.com/workflows/") + alnum(30)}}},
        {"slack webhook over http", QStringLiteral("http://hooks.slack.com/services/") + alnum(30), {}},
        {"slack webhook dots are literal",
         QStringLiteral("hooks.slack.com: https://hooksXslackXcom/services/") + alnum(30),
         {}},
        {"slack webhook other path", QStringLiteral("https://hooks.slack.com/apps/") + alnum(30), {}},
        {"slack webhook short path", QStringLiteral("https://hooks.slack.com/services/") + alnum(19), {}},

        // 10: payment keys
        {"stripe live secret key", stripe, {{"stripe-access-token", stripe}}},
        {"stripe restricted test key",
         QStringLiteral("rk_test_") + alnum(30),
         {{"stripe-access-token", QStringLiteral("rk_test_") + alnum(30)}}},
        {"stripe prod mode",
         QStringLiteral("sk_prod_") + alnum(12),
         {{"stripe-access-token", QStringLiteral("sk_prod_") + alnum(12)}}},
        {"stripe publishable key", QStringLiteral("pk_live_") + alnum(24), {}},
        {"stripe 9 characters", QStringLiteral("sk_live_") + alnum(9), {}},
        {"stripe 100 characters", QStringLiteral("sk_live_") + alnum(100), {}},

        // 11-12: AI providers
        {"anthropic", QStringLiteral("ANTHROPIC_API_KEY=") + ant, {{"anthropic-api-key", ant}}},
        {"anthropic too short", QStringLiteral("sk-ant-") + urlSafe(19), {}},
        {"openai project key", proj, {{"openai-api-key", proj}}},
        {"openai service account key",
         QStringLiteral("sk-svcacct-") + urlSafe(40),
         {{"openai-api-key", QStringLiteral("sk-svcacct-") + urlSafe(40)}}},
        {"openai classic key", QStringLiteral("key: ") + classic, {{"openai-api-key", classic}}},
        {"openai classic key 31 characters", QStringLiteral("sk-") + alnum(31), {}},
        {"openai project key 39 characters", QStringLiteral("sk-proj-") + urlSafe(39, 4) + QStringLiteral(" "), {}},

        // 13-17
        {"gcp", QStringLiteral("key=") + gcp, {{"gcp-api-key", gcp}}},
        {"gcp 34 characters", QStringLiteral("AIza") + urlSafe(34), {}},
        {"npm", npm, {{"npm-access-token", npm}}},
        {"npm 35 characters", QStringLiteral("npm_") + alnum(35), {}},
        {"pypi", pypi, {{"pypi-upload-token", pypi}}},
        {"pypi short body", QStringLiteral("pypi-AgEIcHlwaS5vcmc") + urlSafe(49), {}},
        {"pypi other header", QStringLiteral("pypi-AgENdGVzdC5weXBpLm9yZw") + urlSafe(60), {}},
        {"sendgrid", sendgrid, {{"sendgrid-api-token", sendgrid}}},
        {"sendgrid short middle", QStringLiteral("SG.") + urlSafe(21) + QStringLiteral(".") + urlSafe(43, 9), {}},
        {"twilio", QStringLiteral("sid ") + twilio, {{"twilio-api-key", twilio}}},
        {"twilio upper-case hex",
         QStringLiteral("SK") + hexChars(32).toUpper(),
         {{"twilio-api-key", QStringLiteral("SK") + hexChars(32).toUpper()}}},
        {"twilio 31 digits", QStringLiteral("SK") + hexChars(31), {}},
        {"twilio not hex", QStringLiteral("SK") + hexChars(31) + QStringLiteral("g"), {}},

        // 18: JSON web token
        {"jwt", QStringLiteral("Cookie: session=") + jwt, {{"jwt", jwt}}},
        {"jwt parts too short", QStringLiteral("eyJhbGciOi.eyJzdWIi.abc"), {}},
        {"jwt second part not a header", QStringLiteral("eyJhbGciOiJIUzI1NiJ9.abJzdWIiOiIxMjM0NTY.") + urlSafe(20), {}},

        // 19: private-key blocks
        {"rsa private key",
         QStringLiteral("key:\n") + pem("RSA ", 64) + QStringLiteral("\n"),
         {{"private-key", pem("RSA ", 64)}}},
        {"pkcs8 private key", pem("", 40), {{"private-key", pem("", 40)}}},
        {"private key body too short", pem("", 39), {}},
        {"private key body too long", pem("", 8193), {}},
        {"private key body at the upper bound", pem("EC ", 8192), {{"private-key", pem("EC ", 8192)}}},
        {"public key",
         QStringLiteral("-----BEGIN PUBLIC KEY-----") + base32(64) + QStringLiteral("-----END PUBLIC KEY-----"),
         {}},
        {"two private keys",
         pem("RSA ", 50) + QStringLiteral("\n\n") + pem("EC ", 60),
         {{"private-key", pem("RSA ", 50)}, {"private-key", pem("EC ", 60)}}},
        {"opening without closing", QStringLiteral("-----BEGIN RSA PRIVATE KEY-----") + base32(80), {}},

        // 20: bearer tokens
        {"bearer header", QStringLiteral("Authorization: Bearer ") + bearerValue, {{"bearer-token", bearerValue}}},
        {"bearer lower case", QStringLiteral("bearer\t") + bearerValue, {{"bearer-token", bearerValue}}},
        {"bearer low entropy", QStringLiteral("Bearer aaaaaaaaaaaaaaaaaaaaaaaaaaaaab"), {}},
        {"bearer dotted path", QStringLiteral("Bearer request.headers.authorization.value"), {}},
        {"bearer placeholder", QStringLiteral("Bearer YOUR_TOKEN_placeholder_1234"), {}},
        {"bearer too short", QStringLiteral("Bearer ") + alnum(19), {}},

        // 21: generic key assignments
        {"api_key assignment", QStringLiteral("api_key = \"") + key + QStringLiteral("\""), {{"generic-api-key", key}}},
        {"camel-case key name", QStringLiteral("myApiKey: ") + key, {{"generic-api-key", key}}},
        {"client secret", QStringLiteral("CLIENT_SECRET=") + key, {{"generic-api-key", key}}},
        {"auth header style", QStringLiteral("authToken='") + key + QStringLiteral("'"), {{"generic-api-key", key}}},
        {"key word continues in lower case", QStringLiteral("tokenizer = ") + key, {}},
        {"key word inside a word", QStringLiteral("mysecret = ") + key, {}},
        {"placeholder value", QStringLiteral("api_key = \"example-1234567890abcdef\""), {}},
        {"changeme value", QStringLiteral("secret: CHANGEME_0123456789"), {}},
        {"dotted property reference", QStringLiteral("token = config.auth.tokenValue2"), {}},
        {"low entropy value", QStringLiteral("token=aaaaaaaa11111111"), {}},
        {"word-like value", QStringLiteral("secret=abcdefghijk12345678"), {}},
        {"uuid value", QStringLiteral("token: ") + uuid, {}},
        {"value without digits", QStringLiteral("api_key=AbCdEfGhIjKlMnOpQrSt"), {}},
        {"value too short", QStringLiteral("api_key=Ab1Cd2Ef3Gh4Ij5"), {}},

        // 22: password assignments (with password context)
        {"password in double quotes",
         QStringLiteral("password = \"hunter2 x!\""),
         {{"password", QStringLiteral("hunter2 x!")}}},
        {"passwd in apostrophes",
         QStringLiteral("passwd: 'Tr0ub4dor&3'"),
         {{"password", QStringLiteral("Tr0ub4dor&3")}}},
        {"pwd bare", QStringLiteral("pwd=S3cr3tV@lue;"), {{"password", QStringLiteral("S3cr3tV@lue")}}},
        {"passphrase",
         QStringLiteral("Passphrase: correct-horse-42"),
         {{"password", QStringLiteral("correct-horse-42")}}},
        {"DB_PASSWORD env line", QStringLiteral("DB_PASSWORD=s3cr3t99"), {{"password", QStringLiteral("s3cr3t99")}}},
        {"password without context", QStringLiteral("password = \"hunter2 x!\""), {}, false},
        {"password of five characters", QStringLiteral("password: \"abcde\""), {}},
        {"password is the word password", QStringLiteral("password = password"), {}},
        {"password placeholder", QStringLiteral("password: ${DB_PASSWORD}"), {}},
        {"password dotted path", QStringLiteral("password = settings.db.password"), {}},
        {"password uuid", QStringLiteral("password: ") + uuid, {}},
        {"password common word with punctuation", QStringLiteral("password: required,"), {}},
    };
}

} // namespace

TEST(ScannerRules, TableHasTwentyThreeRulesInOrder) {
    const QStringList ids{"aws-access-token",
                          "github-pat",
                          "github-oauth",
                          "github-app-token",
                          "github-server-token",
                          "github-refresh-token",
                          "github-fine-grained-pat",
                          "gitlab-pat",
                          "slack-token",
                          "slack-webhook-url",
                          "stripe-access-token",
                          "anthropic-api-key",
                          "openai-api-key",
                          "gcp-api-key",
                          "npm-access-token",
                          "pypi-upload-token",
                          "sendgrid-api-token",
                          "twilio-api-key",
                          "jwt",
                          "private-key",
                          "bearer-token",
                          "generic-api-key",
                          "password"};
    QStringList actual;
    for (const SecretRule& r : SecretRules::all()) {
        actual << r.id;
        EXPECT_EQ(r.secretGroup, 1) << qPrintable(r.id);
        for (const QString& k : r.keywords)
            EXPECT_EQ(k, k.toLower()) << qPrintable(r.id);
    }
    EXPECT_EQ(actual, ids);
}

TEST(ScannerRules, DocumentedExamples) {
    for (const Case& c : cases()) {
        const auto matches = scanner().scan(c.text, c.passwordContext);
        EXPECT_EQ(found(c.text, matches), c.expected) << c.name;
    }
}

TEST(ScannerRules, SameSpanKeepsTheEarlierRule) {
    // The generic assignment rule finds exactly the code-host token too.
    const QString ghp = QStringLiteral("ghp_") + alnum(36);
    const QString text = QStringLiteral("token = ") + ghp;
    EXPECT_EQ(found(text, scanner().scan(text, true)), (QList<Found>{{"github-pat", ghp}}));
}

TEST(ScannerRules, LongerMatchAtTheSameStartWins) {
    // The bearer value runs on past the fixed-length token it starts with.
    const QString value = QStringLiteral("ghp_") + alnum(36) + QStringLiteral("/") + alnum(8, 3);
    const QString text = QStringLiteral("Authorization: Bearer ") + value;
    EXPECT_EQ(found(text, scanner().scan(text, true)), (QList<Found>{{"bearer-token", value}}));
}

TEST(ScannerRules, MatchStartingInsideAKeptOneIsDroppedEvenWhenLonger) {
    // The generic value takes its 256 characters; the key that starts inside it and runs further is not reported.
    const QString head = QStringLiteral("Zx9Qw8Er7Ty6Ui5Op4/");
    const QString ant = QStringLiteral("sk-ant-") + urlSafe(400, 11);
    const QString text = QStringLiteral("secret=") + head + ant;
    const auto matches = scanner().scan(text, true);
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].kind, "generic-api-key");
    EXPECT_EQ(matches[0].range, (TextRange{7, 7 + 256}));
}

TEST(ScannerRules, OpeningInsideAReportedBlockIsIgnored) {
    const QString inner = QStringLiteral("-----BEGIN RSA PRIVATE KEY-----") + base32(50, 4);
    const QString text = QStringLiteral("-----BEGIN PRIVATE KEY-----") + base32(45) + inner +
                         QStringLiteral("-----END PRIVATE KEY-----");
    EXPECT_EQ(found(text, scanner().scan(text, true)), (QList<Found>{{"private-key", text}}));
}

TEST(ScannerRules, BlockBodyCountsScalarsNotUTF16Units) {
    // 20 astral characters are 40 UTF-16 units but only 20 scalars: too short a body.
    QString body;
    for (int i = 0; i < 20; ++i)
        body += QString::fromUcs4(U"\U0001F511");
    const QString text =
        QStringLiteral("-----BEGIN PRIVATE KEY-----") + body + QStringLiteral("-----END PRIVATE KEY-----");
    EXPECT_TRUE(scanner().scan(text, true).isEmpty());
    const QString longer =
        QStringLiteral("-----BEGIN PRIVATE KEY-----") + body + body + QStringLiteral("-----END PRIVATE KEY-----");
    EXPECT_EQ(scanner().scan(longer, true).size(), 1);
}

TEST(ScannerRules, ShortClosingIsPassedOverForALaterOne) {
    // The first closing comes too soon after the opening; the block runs to the second one.
    const QString text = QStringLiteral("-----BEGIN PRIVATE KEY-----abc-----END PRIVATE KEY-----") + base32(50) +
                         QStringLiteral("-----END PRIVATE KEY-----");
    EXPECT_EQ(found(text, scanner().scan(text, true)), (QList<Found>{{"private-key", text}}));
}
