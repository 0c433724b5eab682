#pragma once

#include "Engine/Secrets/SecretRules.h"
#include "Protocols/SecretScanning.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <atomic>
#include <memory>
#include <unicode/uversion.h>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace vimo {

// Finds vendor tokens, webhook URLs, JSON web tokens, private-key blocks and key or password assignments in the
// head of a text. Immutable after construction, so one instance serves concurrent scans.
class SecretScanner final : public SecretScanning {
public:
    static constexpr qsizetype kDefaultMaxScanBytes = 65'536;
    // Work limits in ICU match-engine time units (about half a millisecond each here): per rule search, and for all
    // searches of one scan together; plus the backtracking memory of one search. The built-in rules stay far below
    // them on any input within the byte limit; they keep a pathological input from stalling capture or a paste. A
    // search that hits a limit keeps what it found before.
    static constexpr int32_t kRuleTimeLimit = 400;
    static constexpr int32_t kScanTimeLimit = 1'600;
    static constexpr int32_t kMatchStackLimitBytes = 8 * 1024 * 1024;

    explicit SecretScanner(const QList<SecretRule>& rules = SecretRules::all(),
                           qsizetype maxScanBytes = kDefaultMaxScanBytes);
    ~SecretScanner() override;
    SecretScanner(const SecretScanner&) = delete;
    SecretScanner& operator=(const SecretScanner&) = delete;

    // Secrets in the first maxScanBytes UTF-8 bytes, ascending by start and without overlaps; ranges are UTF-16
    // offsets of `text` itself.
    QList<SecretMatch> scan(const QString& text, bool includePasswordContext) const override;

    struct Head {
        qsizetype utf16Length = 0;  // the head is text.left(utf16Length)
        QByteArray lowercasedBytes; // its UTF-8 with A-Z lowered
    };
    // The longest prefix within the byte limit that ends on a character (grapheme-cluster) boundary.
    Head head(const QString& text) const;
    QSet<QByteArray> keywords(const QByteArray& lowercasedHead) const;

    qsizetype maxScanBytes() const { return maxScanBytes_; }
    // Searches that hit the step or stack limit since construction; their rule keeps what it found before.
    quint64 abandonedSearches() const;

private:
    struct Compiled;
    struct Candidate {
        QString kind;
        TextRange range;
        int order = 0;
    };

    struct Budget;
    QList<TextRange> secretRanges(const Compiled& c, const QString& text, qsizetype headLength, Budget& budget) const;
    QList<TextRange> blockRanges(const Compiled& c, const QString& text, qsizetype headLength, Budget& budget) const;
    QList<TextRange> markerRanges(const icu::RegexPattern& pattern, const QString& text, qsizetype headLength,
                                  Budget& budget) const;
    bool accepts(const SecretRule& rule, QStringView value) const;
    static QList<Candidate> resolveOverlaps(QList<Candidate> candidates);

    std::vector<std::unique_ptr<Compiled>> compiled_;
    QList<QByteArray> distinctKeywords_;
    qsizetype maxScanBytes_;
    std::unique_ptr<icu::RegexPattern> uuid_;
    std::unique_ptr<icu::RegexPattern> dottedPath_;
    mutable std::atomic<quint64> abandoned_{0};
};

} // namespace vimo
