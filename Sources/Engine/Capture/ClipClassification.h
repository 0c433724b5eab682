#pragma once

#include "Models/ClipKind.h"

#include <QString>
#include <optional>

namespace vimo {

// What a clip is and how its row is titled. The size is present only for images whose size could be read.
struct ClipClassification {
    ClipKind kind = ClipKind::text;
    QString title;
    std::optional<qint64> imageWidth;
    std::optional<qint64> imageHeight;

    friend bool operator==(const ClipClassification&, const ClipClassification&) = default;
};

} // namespace vimo
