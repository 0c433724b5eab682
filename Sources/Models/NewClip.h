#pragma once

#include "Core/Date.h"
#include "Models/ClipKind.h"
#include "Models/ClipRepresentation.h"

#include <QList>
#include <QString>
#include <optional>

namespace vimo {

// A capture ready to be stored: the argument of the history store's upsert.
struct NewClip {
    QString contentHash;
    ClipKind kind = ClipKind::text;
    QString title;
    std::optional<QString> searchText; // absent for sensitive clips and images
    std::optional<QString> sourceBundleID;
    std::optional<QString> sourceAppName;
    bool fromRemoteDevice = false;
    bool isSensitive = false;
    QList<QString> secretKinds;
    std::optional<Date> expiresAt;
    std::optional<qint64> imageWidth;
    std::optional<qint64> imageHeight;
    QList<ClipRepresentation> representations;

    qint64 totalBytes() const {
        qint64 sum = 0;
        for (const auto& r : representations)
            sum += r.data.size();
        return sum;
    }

    friend bool operator==(const NewClip&, const NewClip&) = default;
};

} // namespace vimo
