/*
 * Defines the history item record, with equality and a hash that both cover the whole record.
 */
#pragma once

#include "Core/Date.h"
#include "Models/ClipKind.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

namespace vimo {

// One stored history item.
struct ClipItem {
    qint64 id = 0;
    QString contentHash;
    ClipKind kind = ClipKind::text;
    QString title;
    std::optional<QString> sourceBundleID;
    std::optional<QString> sourceAppName;
    bool fromRemoteDevice = false;
    qint64 copyCount = 1;
    Date firstCopiedAt;
    Date lastCopiedAt;
    bool isPinned = false;
    std::optional<qint64> pinOrder;
    bool isSensitive = false;
    QList<QString> secretKinds;
    std::optional<Date> expiresAt;
    qint64 totalBytes = 0;
    std::optional<qint64> imageWidth;
    std::optional<qint64> imageHeight;
    std::optional<QString> ocrText;

    // Compares every field, so two snapshots of one item differ once its copyCount changes. A new
    // field joins this comparison automatically, but qHash lists its fields by hand.
    friend bool operator==(const ClipItem&, const ClipItem&) = default;
};

size_t qHash(const ClipItem& item, size_t seed = 0) noexcept;

} // namespace vimo
