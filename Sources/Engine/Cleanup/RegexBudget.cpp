#include "Engine/Cleanup/RegexBudget.h"

#include <unicode/regex.h>

namespace vimo {

namespace {

// Shared by both call-backs of one search. ICU ends find() quietly when the progress call-back says stop, so the
// outcome is read from `expired`, not from find()'s result.
struct Watch {
    const MonotonicTimeProviding* time;
    double start;
    double limit;
    bool expired = false;
    unsigned progressCalls = 0;

    bool keepGoing() {
        if (expired)
            return false;
        if (time->now() - start > limit)
            expired = true;
        return !expired;
    }
};

UBool U_CALLCONV onMatchStep(const void* context, int32_t) {
    return static_cast<Watch*>(const_cast<void*>(context))->keepGoing();
}

// Called after every failed match attempt, i.e. at almost every position of a text without matches. Reading the
// clock there would cost more than the search itself, so it is read every 64th attempt; a single long attempt is
// still bounded by the match call-back.
UBool U_CALLCONV onFindProgress(const void* context, int64_t) {
    Watch* watch = static_cast<Watch*>(const_cast<void*>(context));
    if (watch->expired)
        return false;
    if ((++watch->progressCalls & 63u) != 0)
        return true;
    return watch->keepGoing();
}

} // namespace

RegexBudget::RegexBudget() : RegexBudget(std::make_shared<SystemMonotonicTime>(), 0.1) {}

RegexBudget::RegexBudget(std::shared_ptr<const MonotonicTimeProviding> source, double limitSeconds)
    : timeSource(std::move(source)), limit(limitSeconds) {}

std::optional<QList<RegexMatch>> RegexBudget::matches(const icu::RegexPattern& pattern, const QString& text) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
    if (U_FAILURE(status) || !matcher)
        return std::nullopt;

    Watch watch{timeSource.get(), timeSource->now(), limit};
    matcher->setStackLimit(stackLimitBytes, status);
    matcher->setMatchCallback(onMatchStep, &watch, status);
    matcher->setFindProgressCallback(onFindProgress, &watch, status);
    if (U_FAILURE(status))
        return std::nullopt;

    const QString input = text; // keeps the aliased buffer alive and unchanged for the whole search
    const icu::UnicodeString alias = unicode::alias(input);
    matcher->reset(alias);

    QList<RegexMatch> found;
    const int32_t groupCount = matcher->groupCount();
    while (matcher->find(status) && U_SUCCESS(status)) {
        RegexMatch m;
        m.groups.reserve(groupCount + 1);
        for (int32_t g = 0; g <= groupCount; ++g) {
            const int32_t s = matcher->start(g, status);
            const int32_t e = matcher->end(g, status);
            m.groups.append(s < 0 ? TextRange{-1, -1} : TextRange{s, e});
        }
        if (U_FAILURE(status))
            break;
        found.append(std::move(m));
    }
    // A time-out, a stop by either call-back or an exhausted backtracking stack all mean "ran out of budget"; any
    // other failure is treated the same way, so the caller leaves the text as it was.
    if (watch.expired || U_FAILURE(status))
        return std::nullopt;
    return found;
}

} // namespace vimo
