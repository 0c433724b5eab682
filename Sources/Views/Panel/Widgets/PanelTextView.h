#pragma once

#include "BelorDesign/Tokens/BelorColor.h"

#include <QList>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <memory>

namespace vimo {

// A text with character formats (font, colours, strikethrough) over UTF-16 spans of it.
struct PanelStyledText {
    QString text;
    QList<QTextLayout::FormatRange> formats;
};

// Read-only text of the preview, drawn from a text layout: never markup, wrapping anywhere a word is too long for
// the width (tokens, links and paths have no spaces), cut off at the bottom of its frame, optionally limited to a
// number of lines with an ellipsis. It offers no selection, copy key or context menu, so nothing shown here (a
// revealed secret above all) reaches the clipboard or the primary selection.
class PanelTextView final : public QWidget {
    Q_OBJECT
public:
    explicit PanelTextView(const QString& text, const QFont& font, QWidget* parent = nullptr);

    QString text() const { return text_.text; }
    const QList<QTextLayout::FormatRange>& formats() const { return text_.formats; }
    void setText(const QString& text);
    void setStyledText(const PanelStyledText& text);
    // A design-library token, resolved at each paint so the text follows the appearance.
    void setColor(const BelorColor& color);
    const BelorColor& color() const { return *color_; }
    // Extra space between lines.
    void setLineSpacing(qreal spacing);
    // 0: as many lines as the text needs. Otherwise the last line shown ends in "…" when text is left over.
    void setMaximumLines(int lines);
    void setAlignment(Qt::Alignment alignment);

    // Lines laid out at the present width; those below the bottom edge are not drawn.
    int lineCount() const;
    // Whether some of the text does not fit: more lines than allowed, or lines below the bottom edge.
    bool isTruncated() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    struct Layout {
        int width = -1;
        qreal height = 0;
        int lines = 0;
        bool cut = false; // more lines than allowed
    };
    // Lays the text out for `width` into `layout`, or only measures it when `layout` is null.
    Layout layOut(int width, QTextLayout* layout) const;
    void invalidate();

    PanelStyledText text_;
    const BelorColor* color_;
    qreal lineSpacing_ = 0;
    int maximumLines_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    mutable Layout measured_; // the last heightForWidth answer
    // What is drawn, laid out once per text and width: a scrolled or repainted view does not lay it out again.
    std::unique_ptr<QTextLayout> drawn_;
    Layout drawnLayout_;
};

} // namespace vimo
