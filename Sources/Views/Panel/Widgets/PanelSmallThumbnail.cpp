/*
 * Paints a square thumbnail and fetches it lazily. The first paint for an item starts the loader;
 * image() then supplies the loaded image, the cached one or nothing, in which case a symbol is
 * drawn. The object behind request_ ties an answer to its item, and the completion checks it
 * before touching the widget. The cropped and scaled pixmap is kept between paints until the image
 * or the pixel ratio changes.
 */
#include "Views/Panel/Widgets/PanelSmallThumbnail.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Engine/Storage/ThumbnailCache.h"

#include <QPainter>
#include <QPainterPath>

namespace vimo {

PanelSmallThumbnail::PanelSmallThumbnail(const ThumbnailCache* cache, Loader loader, qint64 itemID, int side,
                                         qreal cornerRadius, QWidget* parent)
    : QWidget(parent), cache_(cache), loader_(std::move(loader)), itemID_(itemID), side_(side),
      cornerRadius_(cornerRadius) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PanelSmallThumbnail::setItemID(qint64 itemID) {
    if (itemID == itemID_)
        return;
    itemID_ = itemID;
    loaded_.reset();
    requested_ = false;
    delete request_.data();
    scaledKey_ = -1;
    update();
}

std::optional<QImage> PanelSmallThumbnail::image() const {
    if (loaded_)
        return loaded_;
    return cache_ ? cache_->cachedThumbnail(itemID_, kPixelSize) : std::nullopt;
}

void PanelSmallThumbnail::startLoading() {
    // Stays true after a failed load, so repaints do not ask again; a new item resets it.
    requested_ = true;
    if (!loader_)
        return;
    // The request object stands for this one load: a newer item or the view going away deletes it, and the
    // loader then drops the answer.
    auto* request = new QObject(this);
    // Stored before the call because the loader may answer at once; the delete in the completion
    // then clears request_, and isLoading() turns false.
    request_ = request;
    const qint64 id = itemID_;
    loader_(id, request, [this, request = QPointer<QObject>(request), id](std::optional<QImage> image) {
        // The null test comes first: the request is a child of the widget, so once it is gone the
        // widget may be too, and itemID_ must not be read.
        if (!request || id != itemID_)
            return;
        delete request.data();
        if (image && !image->isNull()) {
            loaded_ = std::move(image);
            scaledKey_ = -1;
            update();
        }
    });
}

void PanelSmallThumbnail::paintEvent(QPaintEvent*) {
    // Loading starts when the view is first drawn, so rows scrolled out of sight ask for nothing.
    if (!requested_)
        startLoading();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, side_, side_);
    // Read after startLoading(), so an answer given at once is drawn in this same paint.
    const std::optional<QImage> shown = image();
    if (!shown || shown->isNull()) {
        const qreal s = 11 * 1.15;
        BelorSymbol::paint(p, QStringLiteral("photo"),
                           QRectF(square.center().x() - s / 2, square.center().y() - s / 2, s, s),
                           BelorColors::textSubdued().resolved());
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const qint64 key = shown->cacheKey();
    if (key != scaledKey_ || !qFuzzyCompare(scaled_.devicePixelRatio(), dpr)) {
        // Fill the square: the shorter side fits, the longer one is cropped around the centre.
        const int px = qMax(1, qRound(side_ * dpr));
        // With side_ 32 and a ratio of 2, px is 64: a 96x64 image stays 96x64, and the crop starts
        // at x 16.
        const QImage filled = shown->scaled(px, px, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QRect crop((filled.width() - px) / 2, (filled.height() - px) / 2, px, px);
        scaled_ = QPixmap::fromImage(filled.copy(crop));
        scaled_.setDevicePixelRatio(dpr);
        scaledKey_ = key;
    }
    QPainterPath clip;
    clip.addRoundedRect(square, cornerRadius_, cornerRadius_);
    p.save();
    p.setClipPath(clip);
    p.drawPixmap(square, scaled_, QRectF(scaled_.rect()));
    p.restore();
    belorStrokeRoundedRect(p, square, cornerRadius_, BelorColors::border().resolved(), 0.5);
}

} // namespace vimo
