#pragma once

#include <QImage>
#include <QObject>
#include <functional>
#include <optional>

namespace vimo {

// Where the panel's image views get an item's image at a pixel size (largest edge): the shared thumbnail cache.
struct PanelImageSource {
    using Completion = std::function<void(std::optional<QImage>)>;

    // What the cache already holds; never loads or decodes.
    std::function<std::optional<QImage>(qint64 itemID, int maxPixelSize)> cached;
    // Loads and decodes off the GUI thread on a miss; `completion` runs on the GUI thread, and only while `context`
    // lives. None when the item has no image or it cannot be read.
    std::function<void(qint64 itemID, int maxPixelSize, QObject* context, Completion completion)> load;
};

} // namespace vimo
