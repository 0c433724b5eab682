#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace vimo {

class ThumbnailCache;

// The small square image of an image clip in the list rows and the tray's tiles. It shows at once what the
// thumbnail cache already holds, else a placeholder symbol, and switches to the loaded image when the loader
// answers; it never waits for a decode.
class PanelSmallThumbnail final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPixelSize = 96;

    // Loads an item's 96-pixel thumbnail off the GUI thread and hands it to `completion` on the GUI thread while
    // `context` lives (the panel's view model offers this as loadRowThumbnail). It may answer at once.
    using Loader =
        std::function<void(qint64 itemID, QObject* context, std::function<void(std::optional<QImage>)> completion)>;

    PanelSmallThumbnail(const ThumbnailCache* cache, Loader loader, qint64 itemID, int side, qreal cornerRadius,
                        QWidget* parent = nullptr);

    qint64 itemID() const { return itemID_; }
    // A new item drops the loaded image and loads again when the view is next drawn.
    void setItemID(qint64 itemID);
    int side() const { return side_; }
    qreal cornerRadius() const { return cornerRadius_; }

    // What the view shows now: the loaded image, else the cache's, else none (the placeholder).
    std::optional<QImage> image() const;
    bool isLoading() const { return request_ != nullptr; }

    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void startLoading();

    const ThumbnailCache* cache_;
    Loader loader_;
    qint64 itemID_;
    int side_;
    qreal cornerRadius_;
    std::optional<QImage> loaded_;
    bool requested_ = false;    // the load for the present item has been started
    QPointer<QObject> request_; // the running load; deleting it abandons the answer
    QPixmap scaled_;            // the image cropped and scaled to the square at the device's pixel ratio
    qint64 scaledKey_ = -1;
};

} // namespace vimo
