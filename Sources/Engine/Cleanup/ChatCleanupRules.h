#pragma once

#include "Engine/Cleanup/RegexBudget.h"
#include "Engine/Cleanup/TrackedText.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace vimo {

// Sender header lines and message timestamps of a conversation copied out of the chat application.
namespace ChatCleanupRules {

struct Outcome {
    qsizetype removed = 0;
    bool timedOut = false;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// A whole line of a sender's name, two blanks and a bracketed time, with its line break.
const icu::RegexPattern& senderHeader();
// A line ending in blanks and a bracketed time; group 1 is the text before them.
const icu::RegexPattern& trailingTimestamp();
// A one-word sender (group 1), blanks and a bracketed time directly followed by the message.
const icu::RegexPattern& leadingTimestamp();

Outcome removeSenders(TrackedText& text, const RegexBudget& budget);
// On a time-out the text is left exactly as it was on entry, even when an earlier pass had found timestamps.
Outcome removeTimestamps(TrackedText& text, const RegexBudget& budget);

} // namespace ChatCleanupRules
} // namespace vimo
