/*
 * Converts the choice of what remains on the clipboard after a paste stack to and from its stored
 * name.
 */
#pragma once

#include <QString>
#include <optional>

namespace vimo {

// What the clipboard holds when a paste stack ends.
enum class StackEndBehaviour { restoreLastClip, keepLastPasted };

inline QString rawValue(StackEndBehaviour v) {
    // With just two values there is no empty result: whatever is not restoreLastClip is written as
    // keepLastPasted.
    return v == StackEndBehaviour::restoreLastClip ? QStringLiteral("restoreLastClip")
                                                   : QStringLiteral("keepLastPasted");
}
inline std::optional<StackEndBehaviour> stackEndBehaviourFromRawValue(const QString& raw) {
    for (auto v : {StackEndBehaviour::restoreLastClip, StackEndBehaviour::keepLastPasted})
        if (rawValue(v) == raw)
            return v;
    return std::nullopt;
}

} // namespace vimo
