#pragma once

#include "Models/CleanupRule.h"

#include <QString>
#include <optional>

namespace vimo {

// The message the rule editor shows under the pattern field; absent means the pattern is fine.
class PatternValidator {
public:
    static std::optional<QString> validationError(const QString& pattern, CleanupRule::MatchKind matchKind);

    // Why a pattern that does not compile fails, as a phrase for the message; absent when no phrase fits.
    static std::optional<QString> diagnose(const QString& pattern, int icuErrorCode);
};

} // namespace vimo
