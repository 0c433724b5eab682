/*
 * Builds and paints the tray for a multi-selection: a one-line title, a row of square tiles and
 * optional one-line notes, stacked in a column. The view makes one tile for each entry, plus a
 * count tile when clips are hidden, and the row positions them by hand instead of through a
 * layout. A tile asks the image source for its thumbnail once, at construction, and repaints if
 * the image arrives later. The tray and its entries are copied in and have no setters, so a
 * changed tray needs a new view.
 */
#include "Views/Panel/Widgets/PanelTrayView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Panel/Logic/ColorText.h"
#include "Views/Panel/Widgets/PanelTextView.h"
#include "Views/Panel/Widgets/PanelWidgetSupport.h"
#include "Views/Shared/VimoColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QVBoxLayout>

namespace vimo {

namespace {
constexpr qreal kCornerRadius = 6;
constexpr int kPadding = 14;

// At most `lines` lines of `text` from the top-leading corner of `box`, words broken where they do not fit.
void drawWrapped(QPainter& p, const QString& text, const QFont& font, const QRectF& box, int lines) {
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = 0;
    int count = 0;
    layout.beginLayout();
    // createLine() runs once more than there are lines to use: with five lines of text and `lines`
    // at 3, a fourth line is created, fails the count test and stays without width or position.
    // Drawing only the first `count` lines keeps it out.
    for (QTextLine line = layout.createLine(); line.isValid() && count < lines; line = layout.createLine(), ++count) {
        // The width decides where this line breaks, so it has to be set before height() is read
        // and before the next line is created.
        line.setLineWidth(box.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    for (int i = 0; i < count; ++i)
        layout.lineAt(i).draw(&p, box.topLeft());
}
// The tiles side by side, squares 10 points apart. Each tile holds its badge's 5 points above and before its square,
// which stand in for the row's padding. Seven tiles are a little wider than the tray's padding allows, so the row
// runs on into the trailing padding rather than widening the column.
class TileRow final : public QWidget {
public:
    explicit TileRow(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
    void add(QWidget* tile) {
        // The row owns the tile from here on. Qt does not show a child that joins an already
        // visible parent by itself, so tiles are added before the row is first shown.
        tile->setParent(this);
        // The size before the append is the new tile's index: the third tile starts at 2 × 46 =
        // 92. A tile is 41 points wide, which leaves 5 points between widgets and 10 between
        // squares.
        tile->move(tiles_.size() * (PanelTrayTile::kSide + kSpacing), 0);
        tiles_.append(tile);
        updateGeometry();
    }
    QSize sizeHint() const override {
        const int side = PanelTrayTile::kSide + PanelTrayTile::kBadgeOverhang;
        const int n = int(tiles_.size());
        // Counts whole tiles of 41 points, so the gap between two is 10 - 5 = 5. Seven tiles give
        // 7 × 41 + 6 × 5 = 317. No tiles are a case of their own, because the formula would give
        // -5.
        return {n == 0 ? 0 : n * side + (n - 1) * (kSpacing - PanelTrayTile::kBadgeOverhang), side};
    }
    // A minimum width of 0 lets the column be narrower than the tiles, while the height is kept.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

private:
    static constexpr int kSpacing = 10;
    QList<QWidget*> tiles_;
};
} // namespace

PanelTrayTile::PanelTrayTile(const PanelTray::Entry& entry, const PanelImageSource& images, QWidget* parent)
    : QWidget(parent), entry_(entry) {
    setFixedSize(kSide + kBadgeOverhang, kSide + kBadgeOverhang);
    setObjectName(QStringLiteral("panel.tray.") + QString::number(entry.number));
    setAccessibleName(entry.label);
    belorSetAccessibleRole(this, QAccessible::Graphic);
    belorFollowAppearance(this, [] {});
    const auto* image = std::get_if<PanelTray::Entry::Image>(&entry.content);
    if (!image)
        return;
    // Either function of the source may be unset. A cache hit is used at once and skips the load.
    if (images.cached)
        image_ = images.cached(image->itemID, kThumbnailPixelSize);
    if (!image_ && images.load)
        images.load(image->itemID, kThumbnailPixelSize, this,
                    [self = QPointer<PanelTrayTile>(this)](std::optional<QImage> loaded) {
                        // The answer may come after the tile is gone, hence the QPointer, or
                        // without a usable image; then image_ stays empty and the symbol remains.
                        if (self && loaded && !loaded->isNull()) {
                            self->image_ = std::move(loaded);
                            self->update();
                        }
                    });
}

void PanelTrayTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(square());
    QPainterPath shape;
    shape.addRoundedRect(box, kCornerRadius, kCornerRadius);
    p.fillPath(shape, BelorColors::surfaceTertiary().resolved());
    const QColor subdued = BelorColors::textSubdued().resolved();
    // The clip is meant for the content alone. restore() lifts it before the border and the badge
    // are drawn, as the badge reaches outside the square and would be cut.
    p.save();
    p.setClipPath(shape);
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, PanelTray::Entry::Image>) {
                if (image_) {
                    // Fills the square; what overflows is cropped.
                    const QSizeF size = QSizeF(image_->size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
                    // A 96 × 48 image scales to 72 × 36; centred on (23, 23) it starts at x = -13,
                    // so the clip cuts 18 points from each side.
                    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                                        size.width(), size.height());
                    p.setRenderHint(QPainter::SmoothPixmapTransform);
                    p.drawImage(target, *image_);
                } else {
                    const qreal s = 11 * 1.15;
                    BelorSymbol::paint(p, QStringLiteral("photo"),
                                       QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s), subdued);
                }
            } else if constexpr (std::is_same_v<T, PanelTray::Entry::Text>) {
                p.setPen(subdued);
                drawWrapped(p, c.text, BelorFont::system(8), box.adjusted(3, 3, -3, -3), 3);
            } else if constexpr (std::is_same_v<T, PanelTray::Entry::Symbol>) {
                const qreal s = 14 * 1.15;
                BelorSymbol::paint(p, c.name, QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s),
                                   subdued);
            } else {
                // This branch takes whatever alternative is left and needs its `hex` member, so a
                // new kind of entry without one does not compile until it gets a branch of its
                // own.
                p.fillRect(box, colorFromHexString(c.hex));
            }
        },
        entry_.content);
    p.restore();
    belorStrokeRoundedRect(p, box, kCornerRadius, BelorColors::border().resolved(), 0.5);

    // Starts at the tile's origin, so 9 of its 14 points lie over the square's corner; it is
    // painted last to stay on top.
    const QRectF badge(0, 0, 14, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(VimoColors::accent().resolved());
    p.drawEllipse(badge);
    p.setPen(VimoColors::onAccent().resolved());
    p.setFont(BelorFont::system(9, QFont::Bold));
    p.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, QString::number(entry_.number));
}

PanelTrayCountTile::PanelTrayCountTile(int hiddenCount, QWidget* parent) : QWidget(parent), hiddenCount_(hiddenCount) {
    // Same footprint as a numbered tile, so the squares line up.
    setFixedSize(PanelTrayTile::kSide + PanelTrayTile::kBadgeOverhang,
                 PanelTrayTile::kSide + PanelTrayTile::kBadgeOverhang);
    setAccessibleName(QStringLiteral("and ") + QString::number(hiddenCount) + QStringLiteral(" more"));
    belorSetAccessibleRole(this, QAccessible::StaticText);
    belorFollowAppearance(this, [] {});
}

void PanelTrayCountTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(PanelTrayTile::kBadgeOverhang, PanelTrayTile::kBadgeOverhang, PanelTrayTile::kSide,
                     PanelTrayTile::kSide);
    belorFillRoundedRect(p, box, kCornerRadius, BelorColors::surfaceTertiary().resolved());
    p.setPen(BelorColors::textSubdued().resolved());
    p.setFont(BelorFont::system(11, QFont::Medium));
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("+") + QString::number(hiddenCount_));
}

PanelTrayView::PanelTrayView(const PanelTray& tray, const PanelImageSource& images, QWidget* parent)
    : PanelEdgedWidget(Qt::TopEdge, parent), tray_(tray) {
    setObjectName(QStringLiteral("panel.tray"));
    setAccessibleName(tray.title);
    belorSetAccessibleRole(this, QAccessible::Grouping);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, 10, 0, 10);
    column->setSpacing(8);
    // Texts keep the trailing padding; the tile row may use it.
    const auto padded = [column](QWidget* text) {
        auto* row = new QVBoxLayout;
        row->setContentsMargins(0, 0, kPadding, 0);
        row->addWidget(text);
        column->addLayout(row);
    };

    auto* title = new PanelTextView(tray.title, BelorFont::system(11, QFont::Medium), this);
    title->setMaximumLines(1);
    title->setColor(BelorColors::textSubdued());
    padded(title);

    auto* tiles = new TileRow(this);
    for (const PanelTray::Entry& entry : tray.entries)
        tiles->add(new PanelTrayTile(entry, images));
    // With nothing hidden there is no count tile, rather than one reading "+0".
    if (tray.hiddenCount > 0)
        tiles->add(new PanelTrayCountTile(tray.hiddenCount));
    column->addWidget(tiles);

    // Without notes no widget is added, since even an empty one would bring the column's 8-point
    // spacing with it.
    if (!tray.notes.isEmpty()) {
        auto* notes = new QWidget(this);
        auto* lines = new QVBoxLayout(notes);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(3);
        for (const QString& text : tray.notes) {
            auto* note = new PanelTextView(text, BelorFont::caption(), notes);
            note->setMaximumLines(1);
            note->setColor(BelorColors::textSubdued());
            lines->addWidget(note);
        }
        padded(notes);
    }
}

} // namespace vimo
