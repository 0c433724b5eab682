#pragma once

#include "Protocols/ThumbnailStorage.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QSet>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vimo {

// The in-memory thumbnail store: a cost-limited cache from key to image, safe from any thread.
class PurgeableThumbnailStorage final : public ThumbnailStorage {
public:
    explicit PurgeableThumbnailStorage(qint64 totalCostLimit);

    std::optional<QImage> image(const QString& key) const override;
    void setImage(const QImage& image, const QString& key, qint64 cost) override;
    void removeImage(const QString& key) override;
    void removeAll() override;

private:
    mutable std::mutex mutex_;
    QCache<QString, QImage> cache_;
};

// Downsampled images of image clips, keyed by item and maximum pixel size ("42@128"), within a cost budget.
class ThumbnailCache final {
public:
    explicit ThumbnailCache(qint64 totalCostLimit, std::shared_ptr<ThumbnailStorage> storage = nullptr);

    std::optional<QImage> cachedThumbnail(qint64 itemID, int maxPixelSize) const;
    // Loads (synchronously, on the caller's thread) and decodes only on a miss.
    std::optional<QImage> thumbnail(qint64 itemID, int maxPixelSize,
                                    const std::function<std::optional<QByteArray>()>& loadData);
    void removeThumbnail(qint64 itemID);

    // Decodes at most about `maxPixelSize` on the longer side, upright, refusing images whose full decode would
    // need more than the allocation limit.
    static std::optional<QImage> makeThumbnail(const QByteArray& data, int maxPixelSize);
    static QString key(qint64 itemID, int maxPixelSize);

    qint64 totalCostLimit() const { return totalCostLimit_; }

private:
    qint64 totalCostLimit_;
    std::shared_ptr<ThumbnailStorage> storage_;
    mutable std::mutex lock_;
    QSet<int> sizes_;
};

} // namespace vimo
