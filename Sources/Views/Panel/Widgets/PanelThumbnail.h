#pragma once

#include "Views/Panel/Widgets/PanelImageSource.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <optional>

namespace vimo {

// A large image of an item (the preview column's 900 pixels, Quick Look's 1,600): scaled to fit with its aspect
// ratio, centred along the top, clipped to rounded corners with a hairline border. Decoding a large image takes
// longer than a frame, so a cache miss is loaded off the GUI thread; until it arrives the row's small thumbnail
// (when cached) or the "photo" symbol stands in, and the symbol stays when the image cannot be loaded.
class PanelThumbnail final : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, shown, unavailable };

    static constexpr int kPlaceholderPixelSize = 96;

    PanelThumbnail(const PanelImageSource& images, qint64 itemID, int maxPixelSize, QWidget* parent = nullptr);

    qint64 itemID() const { return itemID_; }
    int maxPixelSize() const { return maxPixelSize_; }
    State state() const { return state_; }
    // The full image once shown; the stand-in while loading.
    const std::optional<QImage>& image() const { return image_; }
    // Where the image is drawn, in the view's coordinates; empty while only the symbol shows.
    QRectF imageRect() const;

    QSize sizeHint() const override { return {320, 200}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void present(std::optional<QImage> image, State state);

    qint64 itemID_;
    int maxPixelSize_;
    State state_ = State::loading;
    std::optional<QImage> image_;
    QPixmap scaled_; // the image at the size last drawn, so a repaint does not scale it again
};

} // namespace vimo
