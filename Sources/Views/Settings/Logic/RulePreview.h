#pragma once

#include "Engine/Cleanup/RegexBudget.h"
#include "Models/CleanupRule.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace vimo {

// What one rule does to a sample, cut into pieces: the sample with its matches marked, and the cleaned text with
// the replacements marked.
struct RulePreview {
    struct Piece {
        QString text;
        bool isChanged = false;
        friend bool operator==(const Piece&, const Piece&) = default;
    };

    QList<Piece> original;
    QList<Piece> result;

    // `cleanedText` is what the cleaner made of the sample; when the pieces do not add up to it, the result is that
    // text as one unmarked piece. Absent when the regular-expression search ran out of `budget`.
    static std::optional<RulePreview> make(const QString& sample, const QString& pattern,
                                           CleanupRule::MatchKind matchKind, const QString& replacement,
                                           const QString& cleanedText, const RegexBudget& budget);

    // The pieces as Qt rich text, every piece escaped, so a sample holding markup shows as typed.
    static QString richText(const QList<Piece>& pieces, const QString& changedStyle);
    QString struckRichText(const QColor& text, const QColor& background) const;
    QString highlightedRichText(const QColor& background) const;

    friend bool operator==(const RulePreview&, const RulePreview&) = default;
};

} // namespace vimo
