#pragma once

#include "Core/Unicode.h"

#include <QList>
#include <QString>

namespace vimo {

// What one cleaning did.
struct CleanupResult {
    QString text;
    QList<TextRange> removedRanges; // ranges of the input that built-in stages removed, sorted and merged
    qint64 timestampCount = 0;
    QList<QString> appliedRuleIDs; // built-in stages first, then custom rules in list order

    friend bool operator==(const CleanupResult&, const CleanupResult&) = default;
};

} // namespace vimo
