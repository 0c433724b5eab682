#include "Engine/Storage/ThumbnailCache.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace vimo {

namespace {
// The largest decoded image the thumbnailer accepts, in megabytes of pixels: a 16384 x 16384 RGBA image. A
// crafted header that claims more is refused before any pixel is decoded.
constexpr int kAllocationLimitMB = 1024;
// Bounds the requested size so the scaled size arithmetic cannot overflow.
constexpr int kMaxThumbnailSide = 8192;
} // namespace

PurgeableThumbnailStorage::PurgeableThumbnailStorage(qint64 totalCostLimit)
    : cache_(qsizetype(std::max<qint64>(totalCostLimit, 0))) {}

std::optional<QImage> PurgeableThumbnailStorage::image(const QString& key) const {
    std::lock_guard lock(mutex_);
    if (const QImage* image = cache_.object(key))
        return *image;
    return std::nullopt;
}

void PurgeableThumbnailStorage::setImage(const QImage& image, const QString& key, qint64 cost) {
    std::lock_guard lock(mutex_);
    // QCache refuses (and deletes) an object costlier than the whole budget, which is what we want.
    cache_.insert(key, new QImage(image), qsizetype(std::max<qint64>(cost, 0)));
}

void PurgeableThumbnailStorage::removeImage(const QString& key) {
    std::lock_guard lock(mutex_);
    cache_.remove(key);
}

void PurgeableThumbnailStorage::removeAll() {
    std::lock_guard lock(mutex_);
    cache_.clear();
}

ThumbnailCache::ThumbnailCache(qint64 totalCostLimit, std::shared_ptr<ThumbnailStorage> storage)
    : totalCostLimit_(totalCostLimit),
      storage_(storage ? std::move(storage) : std::make_shared<PurgeableThumbnailStorage>(totalCostLimit)) {}

QString ThumbnailCache::key(qint64 itemID, int maxPixelSize) {
    return QString::number(itemID) + QLatin1Char('@') + QString::number(maxPixelSize);
}

std::optional<QImage> ThumbnailCache::cachedThumbnail(qint64 itemID, int maxPixelSize) const {
    return storage_->image(key(itemID, maxPixelSize));
}

std::optional<QImage> ThumbnailCache::thumbnail(qint64 itemID, int maxPixelSize,
                                                const std::function<std::optional<QByteArray>()>& loadData) {
    const QString k = key(itemID, maxPixelSize);
    if (auto hit = storage_->image(k))
        return hit;
    const std::optional<QByteArray> data = loadData ? loadData() : std::nullopt;
    if (!data)
        return std::nullopt;
    std::optional<QImage> image = makeThumbnail(*data, maxPixelSize);
    if (!image)
        return std::nullopt;
    {
        std::lock_guard lock(lock_);
        sizes_.insert(maxPixelSize);
    }
    storage_->setImage(*image, k, qint64(image->bytesPerLine()) * image->height());
    return image;
}

void ThumbnailCache::removeThumbnail(qint64 itemID) {
    QSet<int> sizes;
    {
        std::lock_guard lock(lock_);
        sizes = sizes_;
    }
    for (int size : sizes)
        storage_->removeImage(key(itemID, size));
}

std::optional<QImage> ThumbnailCache::makeThumbnail(const QByteArray& data, int maxPixelSize) {
    if (data.isEmpty() || maxPixelSize <= 0)
        return std::nullopt;
    maxPixelSize = std::min(maxPixelSize, kMaxThumbnailSide);
    QImageReader::setAllocationLimit(kAllocationLimitMB);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    // The orientation transform may swap the sides; the limit applies to the longer one either way.
    const int longer = std::max(size.width(), size.height());
    if (longer > maxPixelSize) {
        const double scale = double(maxPixelSize) / double(longer);
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                   std::max(1, int(std::lround(size.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace vimo
