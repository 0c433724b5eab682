/*
 * Interface for cleaning a text under the given options, with the source application's identifier
 * passed along when it is known.
 */
#pragma once

#include "Models/CleanupOptions.h"
#include "Models/CleanupResult.h"

#include <QString>
#include <optional>

namespace vimo {

// The text cleaner. Never fails.
class TextCleaning {
public:
    virtual ~TextCleaning() = default;
    virtual CleanupResult clean(const QString& text, const std::optional<QString>& sourceBundleID,
                                const CleanupOptions& options) const = 0;
};

} // namespace vimo
