// Secret scanner cost on the 64 KiB head: prose without any keyword, a realistic configuration file, and
// adversarial repeats of each rule's keywords. Prints median and worst of repeated scans, in ms.
#include "Engine/Secrets/SecretRules.h"
#include "Engine/Secrets/SecretScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vimo;

namespace {

QString repeatTo(const QString& unit, qsizetype size) {
    QString out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    return out;
}

QString prose() {
    return repeatTo(QStringLiteral("The quick brown fox jumps over the lazy dog while morning light falls upon quiet "
                                   "hills, and rivers run through green valleys toward the open plain. "),
                    1024 * 1024);
}

QString configuration() {
    const QString block =
        QStringLiteral("# service configuration\n"
                       "server:\n  host: 0.0.0.0\n  port: 8080\n  base_url: https://example.com/app\n"
                       "database:\n  url: postgres://app@db.internal:5432/app\n  password: ${DB_PASSWORD}\n  pool: 20\n"
                       "auth:\n  issuer: https://login.example.com\n  client_id: web-frontend\n"
                       "  client_secret: \"Zx9Qw8Er7Ty6Ui5Op4As3Df2Gh1\"\n"
                       "logging:\n  level: info\n  format: json\n"
                       "features:\n  new_ui: true\n  api_version: 3\n  token_ttl: 3600\n"
                       "AWS_REGION=eu-west-1\nAPI_KEY=changeme\nSLACK_CHANNEL=#deploys\n\n");
    return repeatTo(block, 64 * 1024);
}

struct Figures {
    double median = 0, worst = 0;
};

Figures measure(const SecretScanner& scanner, const QString& text, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const auto matches = scanner.scan(text, true);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        if (matches.size() > 1'000'000)
            std::puts("");
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
    const SecretScanner scanner;

    auto report = [&](const char* name, const QString& text) {
        const Figures f = measure(scanner, text, runs);
        std::printf("%-40s median %8.3f ms   worst %8.3f ms\n", name, f.median, f.worst);
    };
    report("prose without keywords (1 MiB clip)", prose());
    report("configuration file (64 KiB)", configuration());

    QString everything;
    for (const SecretRule& rule : SecretRules::all()) {
        QString unit;
        for (const QString& k : rule.keywords)
            unit += k + k.toUpper() + QStringLiteral("=") + k + QStringLiteral(" ");
        everything += unit;
        const QByteArray name = ("repeats: " + rule.id).toUtf8();
        report(name.constData(), repeatTo(unit, 64 * 1024));
    }
    report("repeats: all keywords", repeatTo(everything, 64 * 1024));
    std::printf("searches abandoned at a work limit: %llu\n", (unsigned long long)scanner.abandonedSearches());
    return 0;
}
