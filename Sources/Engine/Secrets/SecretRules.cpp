#include "Engine/Secrets/SecretRules.h"

namespace vimo {

namespace {

// A word boundary before the value, and no token character right after it.
QString bounded(const char* value) {
    return QStringLiteral("\\b(") + QString::fromLatin1(value) + QStringLiteral(")(?![A-Za-z0-9_-])");
}

SecretRule rule(const char* id, QString pattern, QList<QString> keywords) {
    SecretRule r;
    r.id = QString::fromLatin1(id);
    r.pattern = std::move(pattern);
    r.keywords = std::move(keywords);
    return r;
}

// No ASCII letter or digit before the key word, or a camel-case step into it ("myApiKey").
const char* const kAssignmentStart = R"re((?:(?<![A-Za-z0-9])|(?<=(?-i:[a-z0-9]))(?=(?-i:[A-Z]))))re";

QString genericAPIKeyPattern() {
    return QString::fromLatin1(kAssignmentStart) +
           QStringLiteral(
               R"re((?:api[_-]?key|secret|token|auth))re"
               R"re((?:(?-i:[A-Z])|(?![A-Za-z])))re"
               R"re([\w.-]{0,40})re"
               R"re(["']?[ \t]*[:=][ \t]*["']?)re"
               R"re(((?=[A-Za-z_\-+/=]{0,256}+[0-9])(?=[0-9_\-+/=]{0,256}+[A-Za-z])[A-Za-z0-9_\-+/=]{16,256}))re");
}

QString passwordPattern() {
    return QString::fromLatin1(kAssignmentStart) +
           QStringLiteral(R"re((?:passw(?:or)?d|pwd|passphrase))re"
                          R"re(["']?[ \t]*[:=][ \t]*)re"
                          R"re((?:"([^"\n]{6,256})"|'([^'\n]{6,256})'|["']?([^\s"',;]{6,256})))re");
}

QList<SecretRule> buildRules() {
    QList<SecretRule> rules;

    SecretRule aws = rule("aws-access-token", bounded("(?:A3T[A-Z0-9]|AKIA|ASIA|ABIA|ACCA)[A-Z2-7]{16}"),
                          {"akia", "asia", "abia", "acca", "a3t"});
    aws.minEntropy = 3.0;
    rules << aws;

    rules << rule("github-pat", bounded("ghp_[A-Za-z0-9]{36}"), {"ghp_"});
    rules << rule("github-oauth", bounded("gho_[A-Za-z0-9]{36}"), {"gho_"});
    rules << rule("github-app-token", bounded("ghu_[A-Za-z0-9]{36}"), {"ghu_"});
    rules << rule("github-server-token", bounded("ghs_[A-Za-z0-9]{36}"), {"ghs_"});
    rules << rule("github-refresh-token", bounded("ghr_[A-Za-z0-9]{36}"), {"ghr_"});
    rules << rule("github-fine-grained-pat", bounded("github_pat_[A-Za-z0-9_]{60,255}"), {"github_pat_"});
    rules << rule("gitlab-pat", bounded("glpat-[A-Za-z0-9_-]{20}"), {"glpat-"});
    // Bot, app-level, user, refresh and legacy workspace tokens.
    rules << rule("slack-token", QStringLiteral(R"re(\b(xox[baprs]-[A-Za-z0-9]+(?:-[A-Za-z0-9]+){2,}))re"), {"xox"});
    rules << rule(
        "slack-webhook-url",
        QStringLiteral(R"re((https://hooks\.slack\.com/(?:services|workflows|triggers)/[A-Za-z0-9+/_-]{20,}))re"),
        {"hooks.slack.com"});
    rules << rule("stripe-access-token", bounded("(?:sk|rk)_(?:test|live|prod)_[A-Za-z0-9]{10,99}"), {"sk_", "rk_"});
    rules << rule("anthropic-api-key", QStringLiteral(R"re(\b(sk-ant-[A-Za-z0-9_-]{20,}))re"), {"sk-ant-"});
    rules << rule("openai-api-key",
                  QStringLiteral(R"re(\b((?:sk-(?:proj|svcacct)-[A-Za-z0-9_-]{40,}|sk-[A-Za-z0-9]{32,})))re"), {"sk-"});
    rules << rule("gcp-api-key", bounded("AIza[A-Za-z0-9_-]{35}"), {"aiza"});
    rules << rule("npm-access-token", bounded("npm_[A-Za-z0-9]{36}"), {"npm_"});
    rules << rule("pypi-upload-token", QStringLiteral(R"re(\b(pypi-AgEIcHlwaS5vcmc[A-Za-z0-9_-]{50,}))re"), {"pypi-"});
    rules << rule("sendgrid-api-token", bounded(R"re(SG\.[A-Za-z0-9_-]{22}\.[A-Za-z0-9_-]{43})re"), {"sg."});
    rules << rule("twilio-api-key", QStringLiteral(R"re(\b(SK[0-9a-fA-F]{32})\b)re"), {"sk"});
    rules << rule(
        "jwt", QStringLiteral(R"re(\b(eyJ[A-Za-z0-9_-]{10,200}\.eyJ[A-Za-z0-9_-]{10,2000}\.[A-Za-z0-9_-]{10,1000}))re"),
        {"eyj"});

    SecretRule key = rule("private-key", QStringLiteral(R"re(-----BEGIN[ A-Z0-9]{0,30}PRIVATE KEY(?: BLOCK)?-----)re"),
                          {"private key"});
    key.block =
        SecretRule::Block{QStringLiteral(R"re(-----END[ A-Z0-9]{0,30}PRIVATE KEY(?: BLOCK)?-----)re"), 40, 8192};
    rules << key;

    SecretRule bearer =
        rule("bearer-token", QStringLiteral(R"re(\bbearer[ \t]+([A-Za-z0-9._~+/=-]{20,512}))re"), {"bearer"});
    bearer.options = SecretRule::Options::caseInsensitive;
    bearer.minEntropy = 3.0;
    bearer.keyedValue = true;
    rules << bearer;

    SecretRule generic = rule("generic-api-key", genericAPIKeyPattern(), {"api", "secret", "token", "auth"});
    generic.options = SecretRule::Options::caseInsensitive;
    generic.minEntropy = 3.5;
    generic.keyedValue = true;
    generic.rejectsWordLikeValues = true;
    rules << generic;

    SecretRule password = rule("password", passwordPattern(), {"passw", "pwd", "passphrase"});
    password.options = SecretRule::Options::caseInsensitive;
    password.requiresPasswordContext = true;
    password.alternateSecretGroups = {2, 3};
    password.keyedValue = true;
    rules << password;

    return rules;
}

} // namespace

const QList<SecretRule>& SecretRules::all() {
    static const QList<SecretRule>& rules = *new QList<SecretRule>(buildRules());
    return rules;
}

} // namespace vimo
