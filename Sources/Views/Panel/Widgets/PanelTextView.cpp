#include "Views/Panel/Widgets/PanelTextView.h"

#include "BelorDesign/Views/BelorViewSupport.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace vimo {

namespace {
// A text layout breaks lines only at the Unicode line separator. Each line break of the text becomes one, in place,
// so that the UTF-16 offsets of the formats stay valid: a carriage return before a line feed becomes a zero-width
// space.
QString withLineSeparators(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            text[i] = QChar(0x200B);
        else if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x0085 || c == 0x2029)
            text[i] = QChar::LineSeparator;
    }
    return text;
}
} // namespace

PanelTextView::PanelTextView(const QString& text, const QFont& font, QWidget* parent)
    : QWidget(parent), text_{text, {}}, color_(&BelorColors::text()) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAccessibleName(text);
    belorSetAccessibleRole(this, QAccessible::StaticText);
    belorFollowAppearance(this, [] {});
}

void PanelTextView::setText(const QString& text) {
    setStyledText({text, {}});
}

void PanelTextView::setStyledText(const PanelStyledText& text) {
    text_ = text;
    setAccessibleName(text.text);
    invalidate();
}

void PanelTextView::setColor(const BelorColor& color) {
    color_ = &color;
    update();
}

void PanelTextView::setLineSpacing(qreal spacing) {
    lineSpacing_ = spacing;
    invalidate();
}

void PanelTextView::setMaximumLines(int lines) {
    maximumLines_ = std::max(0, lines);
    invalidate();
}

void PanelTextView::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    invalidate();
}

void PanelTextView::invalidate() {
    measured_ = {};
    drawn_.reset();
    updateGeometry();
    update();
}

PanelTextView::Layout PanelTextView::layOut(int width, QTextLayout* out) const {
    QTextLayout local;
    QTextLayout& layout = out ? *out : local;
    layout.setText(withLineSeparators(text_.text));
    layout.setFont(font());
    layout.setFormats(text_.formats);
    QTextOption option(alignment_);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * 4);
    layout.setTextOption(option);
    Layout result;
    result.width = width;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        if (maximumLines_ > 0 && result.lines == maximumLines_) {
            // Laid out only so the layout is complete; drawn as the ellipsis of the line before.
            line.setPosition(QPointF(0, 1e9));
            result.cut = true;
            break;
        }
        if (result.lines > 0)
            y += lineSpacing_;
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++result.lines;
    }
    layout.endLayout();
    result.height = y;
    return result;
}

int PanelTextView::heightForWidth(int width) const {
    if (measured_.width != width)
        measured_ = layOut(width, nullptr);
    return int(std::ceil(measured_.height));
}

int PanelTextView::lineCount() const {
    return layOut(width(), nullptr).lines;
}

bool PanelTextView::isTruncated() const {
    const Layout l = layOut(width(), nullptr);
    return l.cut || l.height > height() + 0.5;
}

QSize PanelTextView::sizeHint() const {
    // Single lines ask for their natural width; wrapping text for a moderate one (its parent gives the real one).
    const qreal natural = QFontMetricsF(font()).horizontalAdvance(text_.text.section(QChar::LineSeparator, 0, 0));
    const int w = std::min(int(std::ceil(natural)) + 1, maximumLines_ == 1 ? 600 : 320);
    return {std::max(w, 1), heightForWidth(std::max(w, 1))};
}

QSize PanelTextView::minimumSizeHint() const {
    // Wrapping text may be cut off by its frame; a text of limited lines keeps its first line.
    const int line = int(std::ceil(QFontMetricsF(font()).height()));
    return {0, maximumLines_ > 0 ? line : 0};
}

void PanelTextView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

void PanelTextView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        invalidate();
    QWidget::changeEvent(event);
}

void PanelTextView::paintEvent(QPaintEvent* event) {
    if (!drawn_ || drawnLayout_.width != width()) {
        drawn_ = std::make_unique<QTextLayout>();
        drawnLayout_ = layOut(width(), drawn_.get());
    }
    const QTextLayout& layout = *drawn_;
    const Layout& l = drawnLayout_;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color_->resolved());
    const QRectF clip(event->rect()); // a scrolled view repaints only what it exposes
    if (!l.cut) {
        layout.draw(&p, QPointF(), {}, clip);
        return;
    }
    // Every line but the last allowed one as laid out; that one ends in an ellipsis over the rest of the text.
    for (int i = 0; i + 1 < l.lines; ++i)
        layout.lineAt(i).draw(&p, QPointF());
    const QTextLine last = layout.lineAt(l.lines - 1);
    QString rest = layout.text().mid(last.textStart());
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    const QString elided = QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, qreal(width()));
    const QRectF lineRect(0, last.y(), width(), last.height());
    p.setFont(font());
    p.drawText(lineRect, int(alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, elided);
}

} // namespace vimo
