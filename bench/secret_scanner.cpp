// Secret scanner cost on the 64 KiB head: prose without any keyword, a realistic configuration file, and
// adversarial repeats of each rule's keywords. Prints median and worst of repeated scans, in ms. Then redaction of
// whole texts of 1 MB and 5 MB (whole-text scan and redact): its time, and the smallest whole-text limit, in
// match-engine time units, under which the text is scanned to its end.
#include "Engine/Secrets/Redactor.h"
#include "Engine/Secrets/SecretRules.h"
#include "Engine/Secrets/SecretScanner.h"
#include "TimingReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vimo;
using vimo::bench::percentile;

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

// A service log: every line holds keywords of the generic rule, so its expression runs over every step; a token
// every 500 lines.
QString serviceLog(qsizetype size) {
    QString out;
    out.reserve(size + 512);
    for (int i = 0; out.size() < size; ++i) {
        out += QStringLiteral("2024-05-01T12:%1:%2Z INFO request=%3 path=/api/v1/items auth=session token_ttl=3600 "
                              "status=200 bytes=%4\n")
                   .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg(i)
                   .arg(i * 37 % 9000);
        if (i % 500 == 250)
            out += QStringLiteral("2024-05-01T12:00:00Z DEBUG retry with ghp_Zx9Qw8Er7Ty6Ui5Op4As3Df2Gh1Jk0Lm%1\n")
                       .arg(i % 10000, 4, 10, QLatin1Char('0'));
    }
    return out;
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
    return {percentile(ms, 0.5), percentile(ms, 1.0)};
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

    const Redactor redactor;
    auto redaction = [&](const char* name, const QString& text) {
        std::vector<double> ms;
        qsizetype found = -1;
        for (int i = 0; i < std::max(3, runs / 5); ++i) {
            QElapsedTimer t;
            t.start();
            const auto matches = scanner.scanWholeText(text, true);
            const QString out = matches ? redactor.redact(text, *matches) : QStringLiteral("[REDACTED:secret]");
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            found = matches ? matches->size() : -1;
            if (out.isEmpty())
                std::puts("");
        }
        // The smallest limit that still scans the text whole (the default is kWholeTextTimeLimit).
        int32_t low = 1, high = 1 << 20;
        while (low < high) {
            const int32_t mid = low + (high - low) / 2;
            if (SecretScanner(SecretRules::all(), SecretScanner::kDefaultMaxScanBytes, mid).scanWholeText(text, true))
                high = mid;
            else
                low = mid + 1;
        }
        std::printf("%-40s median %8.3f ms   worst %8.3f ms   matches %lld   limit needed %d of %d units\n", name,
                    percentile(ms, 0.5), percentile(ms, 1.0), (long long)found, low,
                    SecretScanner::kWholeTextTimeLimit);
    };
    std::puts("whole-text redaction (matches -1: not scanned to the end, pasted as one marker)");
    redaction("redact: prose (1 MB)", prose());
    redaction("redact: service log (1 MB)", serviceLog(1'000'000));
    redaction("redact: service log (5 MB)", serviceLog(5'000'000));
    redaction("redact: all keywords (1 MB)", repeatTo(everything, 1'000'000));
    redaction("redact: all keywords (5 MB)", repeatTo(everything, 5'000'000));
    return 0;
}
