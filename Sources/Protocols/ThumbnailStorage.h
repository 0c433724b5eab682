#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace vimo {

// A thread-safe in-memory image cache with a total cost limit.
class ThumbnailStorage {
public:
    virtual ~ThumbnailStorage() = default;
    virtual std::optional<QImage> image(const QString& key) const = 0;
    virtual void setImage(const QImage& image, const QString& key, qint64 cost) = 0;
    virtual void removeImage(const QString& key) = 0;
    virtual void removeAll() = 0;
};

} // namespace vimo
