/*
 * Joins the runs into one string with a font range per run, wraps it with QTextLayout and paints
 * the lines. Measuring and painting share layOut(), so the height reported for a width is the
 * height drawn at it. No layout is cached: each measurement or paint builds its own from runs_,
 * and the setters need only ask for new geometry or a repaint.
 */
#include "Views/Panel/Widgets/PanelTextBlock.h"

#include "BelorDesign/Views/BelorViewSupport.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <cmath>
#include <limits>

namespace vimo {

PanelTextBlock::PanelTextBlock(QList<Run> runs, std::function<QColor()> color, QWidget* parent)
    : QWidget(parent), color_(std::move(color)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    belorSetAccessibleRole(this, QAccessible::StaticText);
    setRuns(std::move(runs));
}

void PanelTextBlock::setRuns(QList<Run> runs) {
    runs_ = std::move(runs);
    if (!runs_.isEmpty())
        setFont(runs_.first().font);
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString PanelTextBlock::text() const {
    QString all;
    for (const Run& r : runs_)
        all += r.text;
    return all;
}

void PanelTextBlock::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void PanelTextBlock::prepare(QTextLayout& layout) const {
    QString all;
    QList<QTextLayout::FormatRange> formats;
    for (const Run& r : runs_) {
        QTextLayout::FormatRange f;
        // The range starts where the joined text ends so far: runs of 6 and 3 characters give (0,
        // 6) and (6, 3).
        f.start = int(all.size());
        f.length = int(r.text.size());
        f.format.setFont(r.font);
        formats.append(f);
        all += r.text;
    }
    layout.setText(all);
    layout.setFont(runs_.isEmpty() ? font() : runs_.first().font);
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(alignment_ & Qt::AlignHorizontal_Mask);
    layout.setTextOption(option);
}

qreal PanelTextBlock::layOut(QTextLayout& layout, qreal width) const {
    prepare(layout);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width comes first: it decides what the line holds, and height() is meaningful only
        // afterwards.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

int PanelTextBlock::naturalWidth() const {
    QTextLayout layout;
    // So wide that nothing wraps; a line separator in the text can still end a line, hence the
    // maximum over the lines below.
    layOut(layout, std::numeric_limits<qreal>::max() / 4);
    qreal w = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        w = std::max(w, layout.lineAt(i).naturalTextWidth());
    // Rounded up so that the text still fits on its line at a whole-pixel width.
    return int(std::ceil(w));
}

int PanelTextBlock::lineCount(int width) const {
    QTextLayout layout;
    layOut(layout, std::max(1, width));
    return layout.lineCount();
}

int PanelTextBlock::heightForWidth(int width) const {
    QTextLayout layout;
    return int(std::ceil(layOut(layout, std::max(1, width))));
}

QSize PanelTextBlock::sizeHint() const {
    const int w = naturalWidth();
    return {w, heightForWidth(std::max(1, w))};
}

QSize PanelTextBlock::minimumSizeHint() const {
    return {std::min(naturalWidth(), 40), QFontMetrics(font()).height()};
}

void PanelTextBlock::paintEvent(QPaintEvent*) {
    QTextLayout layout;
    const qreal h = layOut(layout, width());
    QPainter p(this);
    p.setPen(color_ ? color_() : palette().color(QPalette::WindowText));
    qreal top = 0;
    // The layout handles only the horizontal alignment, so the vertical shift is added here: a
    // height of 40 and text 16 high give a top of 12.
    if (alignment_ & Qt::AlignVCenter)
        top = (height() - h) / 2;
    layout.draw(&p, QPointF(0, top));
}

} // namespace vimo
