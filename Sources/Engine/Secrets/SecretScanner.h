#pragma once

#include "Engine/Secrets/SecretRules.h"
#include "Protocols/SecretScanning.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <atomic>
#include <memory>
#include <optional>
#include <unicode/uversion.h>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace vimo {

// Finds vendor tokens, webhook URLs, JSON web tokens, private-key blocks and key or password assignments in the
// head of a text, or in the whole of it for redaction. Immutable after construction, so one instance serves
// concurrent scans.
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
    // All searches of one whole-text scan together, over every step: enough for a text at the capture limit (5 MiB)
    // made of nothing but keywords; past it the text counts as not scanned.
    static constexpr int32_t kWholeTextTimeLimit = 4 * kScanTimeLimit;
    // Consecutive steps of a whole-text scan share this many UTF-16 units, more than the longest match of the
    // built-in rules (a private-key block of 8,192 scalars with its marker lines), so a secret that straddles a
    // step's end lies whole in the next step.
    static constexpr qsizetype kWholeTextStepOverlap = 2 * 8'192 + 1'024;

    explicit SecretScanner(const QList<SecretRule>& rules = SecretRules::all(),
                           qsizetype maxScanBytes = kDefaultMaxScanBytes,
                           int32_t wholeTextTimeLimit = kWholeTextTimeLimit);
    ~SecretScanner() override;
    SecretScanner(const SecretScanner&) = delete;
    SecretScanner& operator=(const SecretScanner&) = delete;

    // Secrets in the first maxScanBytes UTF-8 bytes, ascending by start and without overlaps; ranges are UTF-16
    // offsets of `text` itself.
    QList<SecretMatch> scan(const QString& text, bool includePasswordContext) const override;
    // Secrets of the whole text, scanned in steps of maxScanBytes that overlap by kWholeTextStepOverlap; each
    // secret is reported once. Absent when a search ran out of time or memory, or a match ran on past its step's
    // end (longer than the overlap), so part of the text may hold a secret that was not found.
    std::optional<QList<SecretMatch>> scanWholeText(const QString& text, bool includePasswordContext) const override;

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
    struct Step;
    QList<Candidate> candidates(const QString& text, const QByteArray& lowercasedBytes, Step& step,
                                bool includePasswordContext, Budget& budget) const;
    QList<TextRange> secretRanges(const Compiled& c, const QString& text, Step& step, Budget& budget) const;
    QList<TextRange> blockRanges(const Compiled& c, const QString& text, Step& step, Budget& budget) const;
    QList<TextRange> markerRanges(const icu::RegexPattern& pattern, const QString& text, const Step& step,
                                  qsizetype startsBefore, Budget& budget) const;
    static QList<SecretMatch> matchesOf(QList<Candidate> candidates);
    bool accepts(const SecretRule& rule, QStringView value) const;
    static QList<Candidate> resolveOverlaps(QList<Candidate> candidates);

    std::vector<std::unique_ptr<Compiled>> compiled_;
    QList<QByteArray> distinctKeywords_;
    qsizetype maxScanBytes_;
    int32_t wholeTextTimeLimit_;
    std::unique_ptr<icu::RegexPattern> uuid_;
    std::unique_ptr<icu::RegexPattern> dottedPath_;
    mutable std::atomic<quint64> abandoned_{0};
};

} // namespace vimo
