/*
 * Shows a preview image scaled to fit its widget. The constructor tries the cache at the full
 * size, else keeps a smaller cached image for the meantime and starts the loader; present() then
 * records the result and its state and drops the scaled copy. paintEvent() draws what image_
 * holds, or a symbol when there is nothing to draw, and rescales only when the target's pixel size
 * has changed.
 */
#include "Views/Panel/Widgets/PanelThumbnail.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace vimo {

namespace {
constexpr qreal kCornerRadius = 6;
constexpr int kSymbolSize = 28;
} // namespace

PanelThumbnail::PanelThumbnail(const PanelImageSource& images, qint64 itemID, int maxPixelSize, QWidget* parent)
    : QWidget(parent), itemID_(itemID), maxPixelSize_(maxPixelSize) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    belorSetAccessibleRole(this, QAccessible::Graphic);
    belorFollowAppearance(this, [] {});
    if (images.cached) {
        if (std::optional<QImage> hit = images.cached(itemID, maxPixelSize)) {
            present(std::move(hit), State::shown);
            return;
        }
        // Assigned directly, not through present(), so state_ keeps its initial value while the
        // small image stands in.
        if (maxPixelSize > kPlaceholderPixelSize)
            image_ = images.cached(itemID, kPlaceholderPixelSize);
    }
    if (!images.load) {
        present(std::nullopt, State::unavailable);
        return;
    }
    images.load(itemID, maxPixelSize, this, [self = QPointer<PanelThumbnail>(this)](std::optional<QImage> image) {
        if (self)
            self->present(std::move(image), image ? State::shown : State::unavailable);
    });
}

void PanelThumbnail::present(std::optional<QImage> image, State state) {
    if (image && image->isNull())
        image.reset();
    // Without an image the state is unavailable, whatever the caller passed; a failed load thus
    // also removes the small cached image.
    state_ = image ? state : State::unavailable;
    image_ = std::move(image);
    scaled_ = QPixmap();
    setAccessibleName(state_ == State::shown ? QStringLiteral("Image preview") : QString());
    update();
}

QRectF PanelThumbnail::imageRect() const {
    if (!image_ || image_->isNull() || width() <= 0 || height() <= 0)
        return {};
    // Fitted inside the widget, centred across and held at the top: in a 200x200 widget a 400x200
    // image gives 200x100 at (0, 0), a 200x400 one 100x200 at (50, 0).
    QSizeF size = QSizeF(image_->size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
    return {(width() - size.width()) / 2, 0, size.width(), size.height()};
}

void PanelThumbnail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF target = imageRect();
    if (target.isEmpty()) {
        const QSize symbol = QSize(kSymbolSize, kSymbolSize) * 1.15;
        BelorSymbol::paint(p, QStringLiteral("photo"), QRectF(QPointF(0, 0), QSizeF(symbol)),
                           BelorColors::textSubdued().resolved());
        return;
    }
    const qreal dpr = devicePixelRatioF();
    // A 200x100 target at a ratio of 2 needs a copy of 400x200 pixels; its device pixel ratio
    // makes it cover 200x100 when drawn.
    const QSize pixels = (target.size() * dpr).toSize();
    if (scaled_.size() != pixels) {
        scaled_ = QPixmap::fromImage(image_->scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(dpr);
    }
    QPainterPath clip;
    clip.addRoundedRect(target, kCornerRadius, kCornerRadius);
    p.save();
    p.setClipPath(clip);
    p.drawPixmap(target.topLeft(), scaled_);
    p.restore();
    belorStrokeRoundedRect(p, target, kCornerRadius, BelorColors::border().resolved(), 0.5);
}

} // namespace vimo
