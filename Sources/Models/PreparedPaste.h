#pragma once

#include "Models/ClipRepresentation.h"

#include <QList>

namespace vimo {

// The result of preparing one or several clips for the clipboard.
struct PreparedPaste {
    QList<ClipRepresentation> representations;
    bool wasRedacted = false;
    qint64 redactedCount = 0;
    bool wasCleaned = false;

    friend bool operator==(const PreparedPaste&, const PreparedPaste&) = default;
};

} // namespace vimo
