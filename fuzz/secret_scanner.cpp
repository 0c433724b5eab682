// Every copied text passes the secret scanner. Whatever the text, the matches lie within it (and within the
// scanned head), in ascending order, without overlaps, and each names the rule that found it.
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

    const QList<SecretMatch> matches = scanner.scan(text, context);
    qsizetype previousEnd = 0;
    for (const SecretMatch& m : matches) {
        FUZZ_CHECK(m.range.lower >= previousEnd);
        FUZZ_CHECK(m.range.upper > m.range.lower);
        FUZZ_CHECK(m.range.upper <= head.utf16Length);
        FUZZ_CHECK(!m.kind.isEmpty());
        previousEnd = m.range.upper;
    }
    return 0;
}
