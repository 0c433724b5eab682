/*
 * Runs the enabled cleanup steps over one text in a fixed order: chat rules, tracking parameters,
 * then custom rules. The first two edit a shared tracked text, so each sees the result of the one
 * before. Rule identifiers are collected as applied or timed out along the way.
 */
#include "Engine/Cleanup/TextCleaner.h"

#include "Engine/Cleanup/ChatCleanupRules.h"
#include "Engine/Cleanup/TrackedText.h"
#include "Platform/AppIdentity.h"

namespace vimo {

CleanupResult TextCleaner::clean(const QString& text, const std::optional<QString>& sourceBundleID,
                                 const CleanupOptions& options) const {
    TrackedText tracked(text);
    QList<QString> applied;
    QList<QString> timedOut;
    qint64 timestampCount = 0;

    if (AppIdentity::same(sourceBundleID, chatBundleID)) {
        if (options.removeChatSenderNames) {
            const ChatCleanupRules::Outcome o = ChatCleanupRules::removeSenders(tracked, budget);
            // A time-out takes precedence, so the rule is never also listed as applied.
            if (o.timedOut)
                timedOut.append(chatSendersID);
            else if (o.removed > 0)
                applied.append(chatSendersID);
        }
        if (options.removeChatTimestamps) {
            const ChatCleanupRules::Outcome o = ChatCleanupRules::removeTimestamps(tracked, budget);
            if (o.timedOut) {
                timedOut.append(chatTimestampsID);
            } else {
                timestampCount = o.removed;
                if (o.removed > 0)
                    applied.append(chatTimestampsID);
            }
        }
    }

    if (options.stripTrackingParameters) {
        QList<TextEdit> edits = tracking.edits(tracked.content());
        if (!edits.isEmpty()) {
            tracked.apply(std::move(edits));
            applied.append(trackingID);
        }
    }

    // Works on the text left by the built-in steps. Its output becomes the final text, whereas the
    // removed ranges returned below come from the tracked text.
    const CustomRuleApplier::Output custom_ = custom.apply(options.customRules, tracked.content(), sourceBundleID);
    for (const QUuid& id : custom_.appliedRuleIDs)
        applied.append(id.toString(QUuid::WithoutBraces).toUpper());
    for (const QUuid& id : custom_.timedOutRuleIDs)
        timedOut.append(id.toString(QUuid::WithoutBraces).toUpper());

    // Called at most once per clean, after all steps, with every timed-out rule together.
    if (!timedOut.isEmpty() && onRulesTimedOut)
        onRulesTimedOut(timedOut);

    return CleanupResult{custom_.text, tracked.removedRanges(), timestampCount, applied};
}

} // namespace vimo
