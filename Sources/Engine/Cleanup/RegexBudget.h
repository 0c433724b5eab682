#pragma once

#include "Core/Unicode.h"
#include "Engine/Cleanup/MonotonicTimeProviding.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace vimo {

// One match: the range of the whole match (group 0) and of each capture group. A group that took no part in the
// match has an empty range at -1.
struct RegexMatch {
    QList<TextRange> groups;

    TextRange range() const { return groups.value(0); }
    TextRange group(qsizetype i) const { return groups.value(i, TextRange{-1, -1}); }
    bool hasGroup(qsizetype i) const { return i < groups.size() && groups[i].lower >= 0; }
    friend bool operator==(const RegexMatch&, const RegexMatch&) = default;
};

// Bounds every regular-expression search of the cleanup engine to a span of wall time, so a pathological pattern
// cannot freeze a paste. The time is read at ICU's match call-backs (inside one long match attempt) and its
// find-progress call-backs (between attempts, while nothing matches).
struct RegexBudget {
    std::shared_ptr<const MonotonicTimeProviding> timeSource;
    double limit = 0.1;

    // Backtracking memory for one search; a search that needs more counts as timed out.
    static constexpr int32_t stackLimitBytes = 8 * 1024 * 1024;

    RegexBudget();
    RegexBudget(std::shared_ptr<const MonotonicTimeProviding> source, double limitSeconds);

    // All matches in text order, or absent when the search ran out of time (or of backtracking memory).
    std::optional<QList<RegexMatch>> matches(const icu::RegexPattern& pattern, const QString& text) const;
};

} // namespace vimo
