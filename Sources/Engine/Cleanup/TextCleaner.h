#pragma once

#include "Engine/Cleanup/CustomRuleApplier.h"
#include "Engine/Cleanup/RegexBudget.h"
#include "Engine/Cleanup/TrackingParameterStripper.h"
#include "Protocols/TextCleaning.h"

#include <QList>
#include <QString>
#include <functional>

namespace vimo {

// Cleans one plain text for the application it came from: chat rules (only for the chat application), tracking
// parameters, then the user's rules. Immutable; safe to call from any thread.
class TextCleaner final : public TextCleaning {
public:
    static inline const QString chatSendersID = QStringLiteral("builtin.chat-senders");
    static inline const QString chatTimestampsID = QStringLiteral("builtin.chat-timestamps");
    static inline const QString trackingID = QStringLiteral("builtin.tracking");
    // The only application whose text gets the chat rules, from whichever of its builds it was copied.
    static inline const QString chatBundleID = QStringLiteral("com.tinyspeck.slackmacgap");

    TrackingParameterStripper tracking;
    CustomRuleApplier custom;
    RegexBudget budget; // for the chat rules
    std::function<void(const QList<QString>&)> onRulesTimedOut;

    TextCleaner() = default;
    TextCleaner(TrackingParameterStripper t, CustomRuleApplier c, RegexBudget b,
                std::function<void(const QList<QString>&)> onTimedOut = {})
        : tracking(t), custom(std::move(c)), budget(std::move(b)), onRulesTimedOut(std::move(onTimedOut)) {}

    CleanupResult clean(const QString& text, const std::optional<QString>& sourceBundleID,
                        const CleanupOptions& options) const override;
};

} // namespace vimo
