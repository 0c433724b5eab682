// Every copied text passes the secret scanner. Whatever the text, the matches lie within it (and within the
// scanned head), in ascending order, without overlaps, and each names the rule that found it. The whole-text scan
// keeps the same order; on a text within the head it finds what the head scan finds.
#include "Engine/Secrets/SecretScanner.h"
#include "FuzzSupport.h"

using namespace vimo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const SecretScanner scanner;
    static const QSet<QString> ruleIDs = [] {
        QSet<QString> ids;
        for (const SecretRule& r : SecretRules::all())
            ids.insert(r.id);
        return ids;
    }();
    const bool context = data[0] & 2;
    const QString text = fuzz::text(data, size);
    const SecretScanner::Head head = scanner.head(text);
    FUZZ_CHECK(head.utf16Length >= 0 && head.utf16Length <= text.size());
    FUZZ_CHECK(head.lowercasedBytes.size() <= scanner.maxScanBytes());

    const quint64 abandonedBefore = scanner.abandonedSearches();
    const QList<SecretMatch> matches = scanner.scan(text, context);
    const bool headScanned = scanner.abandonedSearches() == abandonedBefore;
    qsizetype previousEnd = 0;
    for (const SecretMatch& m : matches) {
        FUZZ_CHECK(m.range.lower >= previousEnd);
        FUZZ_CHECK(m.range.upper > m.range.lower);
        FUZZ_CHECK(m.range.upper <= head.utf16Length);
        FUZZ_CHECK(!m.kind.isEmpty());
        previousEnd = m.range.upper;
    }

    auto checkWhole = [&](const std::optional<QList<SecretMatch>>& whole) {
        qsizetype end = 0;
        for (const SecretMatch& m : whole.value_or(QList<SecretMatch>{})) {
            FUZZ_CHECK(m.range.lower >= end);
            FUZZ_CHECK(m.range.upper > m.range.lower && m.range.upper <= text.size());
            FUZZ_CHECK(ruleIDs.contains(m.kind));
            end = m.range.upper;
        }
    };
    const std::optional<QList<SecretMatch>> whole = scanner.scanWholeText(text, context);
    checkWhole(whole);
    // Unless the head scan ran out of its (smaller) budget.
    if (whole && head.utf16Length == text.size() && headScanned)
        FUZZ_CHECK(*whole == matches);
    // Steps of a few bytes, so that even short inputs take many, with cuts between surrogates and clusters.
    static const SecretScanner stepped[] = {SecretScanner(SecretRules::all(), 1), SecretScanner(SecretRules::all(), 5),
                                            SecretScanner(SecretRules::all(), 24),
                                            SecretScanner(SecretRules::all(), 100)};
    checkWhole(stepped[(data[0] >> 2) % 4].scanWholeText(text, context));
    return 0;
}
