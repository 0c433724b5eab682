#pragma once

#include "Models/CleanupRule.h"
#include "Models/VimoSettings.h"

#include <QList>

namespace vimo {

// What the text cleaner is given for one cleaning.
struct CleanupOptions {
    bool removeChatTimestamps = false;
    bool removeChatSenderNames = false;
    bool stripTrackingParameters = false;
    QList<CleanupRule> customRules;

    // The three switches, and the enabled custom rules in list order.
    static CleanupOptions fromSettings(const VimoSettings& settings) {
        CleanupOptions o;
        o.removeChatTimestamps = settings.removeChatTimestamps;
        o.removeChatSenderNames = settings.removeChatSenderNames;
        o.stripTrackingParameters = settings.stripTrackingParameters;
        for (const CleanupRule& r : settings.customCleanupRules)
            if (r.isEnabled)
                o.customRules.append(r);
        return o;
    }

    friend bool operator==(const CleanupOptions&, const CleanupOptions&) = default;
};

} // namespace vimo
