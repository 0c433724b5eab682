#include "Views/Panel/Widgets/PanelRowView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Panel/Logic/CharacterOffsets.h"
#include "Views/Panel/Logic/ColorText.h"
#include "Views/Panel/Logic/PanelRowStyle.h"
#include "Views/Shared/VimoColors.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace vimo {

namespace {
constexpr qreal kPadding = 8;
constexpr qreal kSpacing = 8;
constexpr qreal kLeadingWidth = 12;
constexpr qreal kIconWidth = 20;
constexpr int kThumbnailSide = 20;

// A font of a fractional pixel size (the detail's 10.5), set through points at the device's resolution.
QFont atPixelSize(QFont font, qreal pixels, const QPaintDevice* device) {
    const int dpi = device ? device->logicalDpiY() : 96;
    font.setPointSizeF(pixels * 72.0 / (dpi > 0 ? dpi : 96));
    return font;
}

QFont detailFont(const QWidget* w) {
    return atPixelSize(BelorFont::system(11), 10.5, w);
}

// The row is one element for screen readers: its description, selected when it is the cursor row, and none of
// its parts.
class RowAccessible final : public QAccessibleWidget {
public:
    explicit RowAccessible(PanelRowView* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::State state() const override {
        auto* row = static_cast<PanelRowView*>(widget());
        QAccessible::State s = QAccessibleWidget::state();
        s.selected = row->isCursor();
        if (row->isParked())
            s.invisible = false; // scrolled away, like any row out of sight
        return s;
    }
    QRect rect() const override {
        auto* row = static_cast<PanelRowView*>(widget());
        if (!row->isParked())
            return QAccessibleWidget::rect();
        return QRect(row->parentWidget()->mapToGlobal(row->listRect().topLeft()), row->listRect().size());
    }
};

QAccessibleInterface* rowAccessibleFactory(const QString&, QObject* object) {
    if (auto* row = qobject_cast<PanelRowView*>(object))
        return new RowAccessible(row);
    return nullptr;
}

void installAccessibleFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(rowAccessibleFactory);
        return true;
    }();
    (void)installed;
}

// Line breaks drawn as spaces, so the title stays on one line; the text keeps its length, so the highlight
// positions still apply.
QString oneLine(QString text) {
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
            c == QChar(0x2028) || c == QChar(0x2029))
            c = u' ';
    return text;
}

QTextLayout::FormatRange highlight(int start, int length, const QFont& base) {
    QTextLayout::FormatRange f;
    f.start = start;
    f.length = length;
    QFont bold = base;
    bold.setWeight(QFont::DemiBold);
    f.format.setFont(bold);
    f.format.setForeground(VimoColors::accent().resolved());
    return f;
}

qreal layOutOneLine(QTextLayout& layout) {
    layout.beginLayout();
    QTextLine line = layout.createLine();
    qreal width = 0;
    if (line.isValid()) {
        line.setNumColumns(int(layout.text().size()) + 1);
        width = line.naturalTextWidth();
    }
    layout.endLayout();
    return width;
}

// Whether any character of `text` is written right to left, or opens a right-to-left run.
bool hasRightToLeft(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(text[i].unicode(), text[++i].unicode());
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
            return true;
        default:
            break;
        }
    }
    return false;
}

// The cut of a title laid out on one line in `layout`: the last character boundary that leaves `before` for the
// text in front of "…".
int cutBefore(const QTextLayout& layout, qreal before) {
    const QTextLine line = layout.lineAt(0);
    int cut = line.xToCursor(std::max<qreal>(0, before), QTextLine::CursorBetweenCharacters);
    while (cut > 0 && line.cursorToX(cut) > before)
        cut = layout.previousCursorPosition(cut);
    return cut;
}

// The title whole when it fits in `room`, else cut at the last character boundary that leaves room for "…".
// A long left-to-right title is measured by a beginning a good deal wider than the room, not all of it: the
// characters before the cut sit where they would in the whole line, and a 300-character title is not shaped for
// the dozen that show.
QString fittedTitle(const PanelRowView::StyledTitle& t, qreal room) {
    const qreal before = room - QFontMetricsF(t.font).horizontalAdvance(QStringLiteral("…"));
    const qreal slack = 2 * QFontMetricsF(t.font).height(); // far past the cut: the end's shaping cannot reach it
    const qreal perCharacter = std::max<qreal>(1, QFontMetricsF(t.font).averageCharWidth());
    qsizetype length = t.text.size();
    if (!hasRightToLeft(t.text))
        length = std::min(length, qsizetype(std::ceil((room + slack) / perCharacter)) + 8);
    for (;;) {
        // Never between the two halves of a surrogate pair; a grapheme split at the end is past the cut.
        if (length < t.text.size() && t.text[length].isLowSurrogate())
            ++length;
        QTextLayout layout(t.text.left(length), t.font);
        QList<QTextLayout::FormatRange> formats;
        for (QTextLayout::FormatRange f : t.formats) {
            f.length = int(std::min<qsizetype>(f.start + f.length, length) - f.start);
            if (f.length > 0)
                formats.append(f);
        }
        layout.setFormats(formats);
        const qreal width = layOutOneLine(layout);
        if (length == t.text.size()) {
            if (width <= room)
                return t.text;
            return t.text.left(cutBefore(layout, before)) + QStringLiteral("…");
        }
        if (width > room + slack)
            return t.text.left(cutBefore(layout, before)) + QStringLiteral("…");
        length = std::min(t.text.size(), 2 * length); // narrow characters: a longer beginning
    }
}
} // namespace

PanelRowView::StyledTitle PanelRowView::title(const PanelRow& row) {
    StyledTitle t;
    t.font = row.isMonospaced ? BelorFont::systemMono(12) : BelorFont::system(13);
    t.color = BelorColors::text().resolved();
    t.text = oneLine(row.title);
    if (row.highlights.isEmpty())
        return t;
    const CharacterOffsets offsets(row.title);
    for (const CharacterRange& r : row.highlights) {
        // Counted in characters as the user sees them; a range that runs past the end is left out.
        if (r.lower > offsets.characterCount() || r.upper > offsets.characterCount() || r.upper < r.lower)
            continue;
        const TextRange u = offsets.utf16(r);
        if (u.upper > u.lower)
            t.formats.append(highlight(int(u.lower), int(u.upper - u.lower), t.font));
    }
    return t;
}

PanelRowView::PanelRowView(const ThumbnailCache* cache, PanelSmallThumbnail::Loader loader, QWidget* parent)
    : QWidget(parent), cache_(cache), loader_(std::move(loader)) {
    installAccessibleFactoryOnce();
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void PanelRowView::setRow(const PanelRow& row, PanelSectionKind sectionKind, int total) {
    const QString name = QStringLiteral("panel.row.") + QString::number(row.index);
    // A view that keeps its row (a reload that lists it again unchanged) has nothing to redo; a spare view lost
    // its name and always takes the row anew.
    if (row == row_ && sectionKind == sectionKind_ && total == total_ && objectName() == name)
        return;
    if (row.title != row_.title || row.highlights != row_.highlights || row.isMonospaced != row_.isMonospaced)
        fitted_.reset();
    // What a screen reader says does not depend on the highlights, which change with every typed character.
    const bool spokenChanges =
        row.item != row_.item || row.index != row_.index || sectionKind != sectionKind_ || total != total_;
    row_ = row;
    sectionKind_ = sectionKind;
    total_ = total;
    setObjectName(name);
    if (spokenChanges)
        setAccessibleName(PanelRowStyle::accessibilityLabel(row, sectionKind, total));
    if (const auto* image = std::get_if<PanelRowIcon::Thumbnail>(&row.icon.value)) {
        if (!thumbnail_)
            thumbnail_ = new PanelSmallThumbnail(cache_, loader_, image->itemID, kThumbnailSide, 4, this);
        else
            thumbnail_->setItemID(image->itemID);
    }
    placeThumbnail();
    update();
}

void PanelRowView::setMarks(bool isCursor, bool showsCheckbox, bool isChecked, bool isDone) {
    if (isCursor == isCursor_ && showsCheckbox == showsCheckbox_ && isChecked == isChecked_ && isDone == isDone_)
        return;
    const bool cursorChanged = isCursor != isCursor_;
    isCursor_ = isCursor;
    showsCheckbox_ = showsCheckbox;
    isChecked_ = isChecked;
    isDone_ = isDone;
    placeThumbnail();
    update();
    if (cursorChanged && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

bool PanelRowView::isParked() const {
    return !listRect_.isNull() && isHidden() && parentWidget() && parentWidget()->isVisible();
}

QString PanelRowView::identity() const {
    return caseName(sectionKind_) + QLatin1Char('-') + QString::number(row_.id());
}

QString PanelRowView::leadingText() const {
    if (showsCheckbox_ || !row_.shortcutNumber)
        return {};
    return QString::number(*row_.shortcutNumber);
}

QString PanelRowView::iconSymbol() const {
    if (isDone_)
        return QStringLiteral("checkmark");
    if (const auto* s = std::get_if<PanelRowIcon::Symbol>(&row_.icon.value))
        return s->name;
    return {};
}

PanelSmallThumbnail* PanelRowView::thumbnail() const {
    return std::holds_alternative<PanelRowIcon::Thumbnail>(row_.icon.value) ? thumbnail_ : nullptr;
}

QRectF PanelRowView::iconBox() {
    return QRectF(kPadding + kLeadingWidth + kSpacing, 0, kIconWidth, kHeight);
}

PanelRowView::Geometry PanelRowView::geometry(int width) const {
    Geometry g;
    const qreal mid = kHeight / 2.0;
    g.leading = showsCheckbox_ ? QRectF(kPadding - 2, mid - 7, 14, 14) : QRectF(kPadding, 0, kLeadingWidth, kHeight);
    g.icon = iconBox();
    const qreal titleLeft = g.icon.right() + kSpacing;
    qreal titleRight = width - kPadding;
    if (row_.detail) {
        // The detail keeps its full width; the title gives way.
        const qreal w = std::ceil(QFontMetricsF(detailFont(this)).horizontalAdvance(*row_.detail));
        g.detail = QRectF(width - kPadding - w, 0, w, kHeight);
        titleRight = g.detail.left() - kSpacing;
    }
    g.title = QRectF(titleLeft, 0, std::max<qreal>(0, titleRight - titleLeft), kHeight);

    const StyledTitle t = title(row_);
    if (fitted_ && fitted_->room == g.title.width() && fitted_->font == t.font) {
        g.shownTitle = fitted_->shown;
        return g;
    }
    g.shownTitle = fittedTitle(t, g.title.width());
    fitted_ = FittedTitle{g.title.width(), t.font, g.shownTitle};
    return g;
}

void PanelRowView::placeThumbnail() {
    if (!thumbnail_)
        return;
    const bool shown = std::holds_alternative<PanelRowIcon::Thumbnail>(row_.icon.value) && !isDone_;
    const QRectF icon = iconBox();
    thumbnail_->move(int(icon.center().x() - kThumbnailSide / 2.0), int(icon.center().y() - kThumbnailSide / 2.0));
    thumbnail_->setVisible(shown);
}

void PanelRowView::resizeEvent(QResizeEvent*) {
    placeThumbnail();
}

void PanelRowView::paintLeading(QPainter& p, const QRectF& box) const {
    if (showsCheckbox_) {
        if (isChecked_) {
            belorFillRoundedRect(p, box, 4, VimoColors::accent().resolved());
            const qreal s = 8 * 1.15;
            BelorSymbol::paint(p, QStringLiteral("checkmark"),
                               QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s),
                               VimoColors::onAccent().resolved());
        } else {
            belorStrokeRoundedRect(p, box, 4, BelorColors::border().resolved(), 1);
        }
        return;
    }
    const QString number = leadingText();
    if (number.isEmpty())
        return;
    p.setFont(BelorFont::systemMono(10, QFont::Medium));
    p.setPen(BelorColors::textSubdued().resolved());
    p.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, number);
}

void PanelRowView::paintIcon(QPainter& p, const QRectF& box) const {
    const QString symbol = iconSymbol();
    if (!symbol.isEmpty()) {
        const qreal s = 11 * 1.15;
        BelorSymbol::paint(p, symbol, QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s),
                           BelorColors::textSubdued().resolved());
        return;
    }
    if (const auto* swatch = std::get_if<PanelRowIcon::Swatch>(&row_.icon.value)) {
        const QRectF square(box.center().x() - 6, box.center().y() - 6, 12, 12);
        belorFillRoundedRect(p, square, 3, colorFromHexString(swatch->hex));
        belorStrokeRoundedRect(p, square, 3, QColor(0, 0, 0, 64), 0.5);
    }
    // An image is the thumbnail child.
}

void PanelRowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isCursor_)
        belorFillRoundedRect(p, rect(), 6, VimoColors::accentTint().resolved());
    if (isDone_)
        p.setOpacity(0.45);
    const Geometry g = geometry(width());
    paintLeading(p, g.leading);
    paintIcon(p, g.icon);

    const StyledTitle t = title(row_);
    // A cut title keeps the highlights of what is left of it; the ellipsis has none.
    const int kept = int(g.shownTitle == t.text ? t.text.size() : g.shownTitle.size() - 1);
    QList<QTextLayout::FormatRange> formats;
    for (QTextLayout::FormatRange f : t.formats) {
        const int end = std::min(f.start + f.length, kept);
        if (end <= f.start)
            continue;
        f.length = end - f.start;
        formats.append(f);
    }
    QTextLayout layout(g.shownTitle, t.font);
    layout.setFormats(formats);
    layOutOneLine(layout);
    const QTextLine line = layout.lineAt(0);
    p.setPen(t.color);
    const qreal top = (kHeight - line.height()) / 2;
    p.save();
    p.setClipRect(g.title.adjusted(0, 0, 1, 0));
    layout.draw(&p, QPointF(g.title.left(), top));
    p.restore();

    if (row_.detail) {
        p.setFont(detailFont(this));
        p.setPen(BelorColors::textSubdued().resolved());
        p.drawText(g.detail, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, *row_.detail);
    }
}

void PanelRowView::sendClick(Qt::KeyboardModifiers modifiers) {
    // The panel's ⌘ is Ctrl. Alt and Super are ignored.
    if (modifiers & Qt::ControlModifier)
        emit commandClicked(row_.index);
    else if (modifiers & Qt::ShiftModifier)
        emit shiftClicked(row_.index);
    else
        emit clicked(row_.index);
}

void PanelRowView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    sendClick(event->modifiers());
}

void PanelRowView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // The double click arrives in place of the second press: that press is a click like the first.
    sendClick(event->modifiers());
    emit doubleClicked(row_.index);
}

void PanelRowView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    emit contextMenuRequested(row_.index, event->globalPos());
}

} // namespace vimo
