#pragma once

#include "Models/AppRef.h"
#include "Models/UpsertOutcome.h"

#include <QString>
#include <optional>

namespace vimo {

// One stored capture, as the coordinator and observers see it.
struct CaptureEvent {
    qint64 changeCount = 0;
    UpsertOutcome outcome;
    std::optional<QString> plainText; // absent for a sensitive clip
    std::optional<AppRef> sourceApp;
    bool isSensitive = false;

    friend bool operator==(const CaptureEvent&, const CaptureEvent&) = default;
};

} // namespace vimo
