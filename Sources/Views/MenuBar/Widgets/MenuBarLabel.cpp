#include "Views/MenuBar/Widgets/MenuBarLabel.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "Views/Shared/VimoGlyph.h"

#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QtMath>
#include <algorithm>

namespace vimo {

namespace {

// Everything is laid out on the glyph's 24-unit grid, so the picture is the same at every size.
struct Grid {
    qreal u;
    QRectF rect(qreal x, qreal y, qreal w, qreal h) const { return QRectF(x * u, y * u, w * u, h * u); }
};

void drawGlyph(QPainter& p, const Grid& g, const QColor& color) {
    QPen pen(color, VimoGlyph::lineWidth(24 * g.u, MenuBarLabel::kGlyphStroke), Qt::SolidLine, Qt::RoundCap,
             Qt::RoundJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(VimoGlyph::path(g.rect(0, 0, 24, 24)));
}

// Two bars in the corner the glyph leaves empty (left of the front card, below the back card).
void drawPause(QPainter& p, const Grid& g, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const qreal radius = 0.6 * g.u;
    p.drawRoundedRect(g.rect(0.6, 17.2, 2.3, 6.4), radius, radius);
    p.drawRoundedRect(g.rect(4.4, 17.2, 2.3, 6.4), radius, radius);
}

// The dot sits where the back card turns; a ring around it is cleared so that the two stay apart at 1x.
void drawWarningDot(QPainter& p, const Grid& g) {
    const QRectF dot = g.rect(0.4, 17.2, 6.4, 6.4);
    const qreal ring = 1.0 * g.u;
    p.setPen(Qt::NoPen);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawEllipse(dot.adjusted(-ring, -ring, ring, ring));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(QColor(BelorColors::warning()));
    p.drawEllipse(dot);
}

// The progress on a bar across the glyph's foot, its text cut out of the bar so the tray's own background shows
// through it; a margin around the bar is cleared so the bar does not run into the glyph's lines. At tray sizes the
// text is drawn hinted in the bold system face, whose plain zero stays a zero where a monospaced face's dotted
// one reads as an eight. A long progress (two-digit counts) is narrowed first, keeping the digits' height, which
// is what keeps them legible, and made smaller only past that.
void drawProgress(QPainter& p, const Grid& g, const QString& text, const QColor& color) {
    const qreal height = 11.5, margin = 1.2;
    const qreal padding = text.size() > 3 ? 0.5 : 1.2;
    const qreal side = 24 * g.u;
    const qreal room = side - 2 * padding * g.u;
    QFont font = BelorFont::system(std::max(1, qRound(10 * g.u)), QFont::Bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    const auto ink = [&] { return QFontMetricsF(font).tightBoundingRect(text); };
    for (int stretch = 95; ink().width() > room && stretch >= 75; stretch -= 5)
        font.setStretch(stretch);
    while (ink().width() > room && font.pixelSize() > 5)
        font.setPixelSize(font.pixelSize() - 1);
    const QRectF inked = ink();
    const qreal textWidth = inked.width();
    const qreal width = std::min(side, std::ceil(textWidth + 2 * padding * g.u));
    const QRectF bar(std::round((side - width) / 2), std::round((24 - height) * g.u), width, height * g.u);
    const qreal radius = 2.5 * g.u;

    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(bar.adjusted(-margin * g.u, -margin * g.u, margin * g.u, margin * g.u), radius + margin * g.u,
                      radius + margin * g.u);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(color);
    p.drawRoundedRect(bar, radius, radius);

    const QPointF baseline(std::round(bar.center().x() - inked.center().x()),
                           std::round(bar.center().y() + QFontMetricsF(font).capHeight() / 2));
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(baseline, text);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

class MenuBarIconEngine final : public QIconEngine {
public:
    explicit MenuBarIconEngine(MenuBarLabel label) : label_(std::move(label)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        label_.paint(*painter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // `size` is in device pixels already.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        return QPixmap::fromImage(label_.image(std::max(1, std::min(size.width(), size.height())), scale));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    // Trays that take pictures rather than drawing through the icon (StatusNotifierItem) ask for these.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }
    QIconEngine* clone() const override { return new MenuBarIconEngine(label_); }
    QString key() const override { return QStringLiteral("vimo.menubar"); }

private:
    MenuBarLabel label_;
};

} // namespace

QImage MenuBarLabel::image(int side, qreal devicePixelRatio) const {
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const Grid g{side / 24.0};
        using Kind = MenuBarIconState::Kind;
        QColor glyph = foreground;
        if (state.kind() == Kind::capturePaused)
            glyph.setAlphaF(glyph.alphaF() * kCapturePausedOpacity);
        drawGlyph(p, g, glyph);
        switch (state.kind()) {
        case Kind::idle:
            break;
        case Kind::capturePaused:
            drawPause(p, g, foreground);
            break;
        case Kind::protectionPaused:
            drawWarningDot(p, g);
            break;
        case Kind::stack:
            drawProgress(p, g, state.progress(), foreground);
            break;
        }
    }
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

void MenuBarLabel::paint(QPainter& painter, const QRectF& target) const {
    // Drawn through an image of its own: the cut-outs must clear only the picture, never what lies below it.
    const qreal side = std::min(target.width(), target.height());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const int pixels = std::max(1, qRound(side * ratio));
    const QRectF square(target.center().x() - side / 2, target.center().y() - side / 2, side, side);
    painter.drawImage(square, image(pixels, ratio));
}

QIcon MenuBarLabel::icon() const {
    return QIcon(new MenuBarIconEngine(*this));
}

} // namespace vimo
