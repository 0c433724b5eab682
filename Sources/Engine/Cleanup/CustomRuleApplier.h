#pragma once

#include "Engine/Cleanup/RegexBudget.h"
#include "Models/CleanupRule.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace vimo {

// Runs the user's find-and-replace rules over a text in list order, each seeing the text the rules before it left.
struct CustomRuleApplier {
    struct Output {
        QString text;
        QList<QUuid> appliedRuleIDs;  // rules that changed the text, in list order
        QList<QUuid> timedOutRuleIDs; // regular-expression rules whose search ran out of time, in list order
        friend bool operator==(const Output&, const Output&) = default;
    };

    // Larger texts skip the custom rules entirely.
    static constexpr qsizetype maxTextUtf8Bytes = 262144;

    RegexBudget budget;

    Output apply(const QList<CleanupRule>& rules, const QString& text,
                 const std::optional<QString>& sourceBundleID) const;
};

} // namespace vimo
