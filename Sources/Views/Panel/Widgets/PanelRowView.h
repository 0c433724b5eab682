#pragma once

#include "Views/Panel/Logic/PanelRow.h"
#include "Views/Panel/Logic/PanelSectionKind.h"
#include "Views/Panel/Widgets/PanelSmallThumbnail.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QTextLayout>
#include <QWidget>
#include <optional>

namespace vimo {

class ThumbnailCache;

// One row of the clip list, 28 high: the quick-paste number (or a checkbox while rows are selected), the icon,
// the title with the search matches in the accent colour, and the detail at the trailing end. The row paints
// itself; only an image thumbnail is a child view.
class PanelRowView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;

    // The row's title as drawn: one line of text in the base font, with the matched characters as format ranges
    // (UTF-16 positions) in the accent colour and the semibold base font.
    struct StyledTitle {
        QString text;
        QFont font;
        QColor color;
        QList<QTextLayout::FormatRange> formats;
    };
    static StyledTitle title(const PanelRow& row);

    // Where the parts of a row of a given width go, and the title as it fits there (cut with "…" when too long;
    // the detail is never cut).
    struct Geometry {
        QRectF leading; // the number's box, or the checkbox
        QRectF icon;    // the 20-wide icon box
        QRectF title;
        QRectF detail; // empty without a detail
        QString shownTitle;
    };
    Geometry geometry(int width) const;

    PanelRowView(const ThumbnailCache* cache, PanelSmallThumbnail::Loader loader, QWidget* parent = nullptr);

    // `sectionKind` and `total` (the rows of the whole list) go into what a screen reader says.
    void setRow(const PanelRow& row, PanelSectionKind sectionKind, int total);
    void setMarks(bool isCursor, bool showsCheckbox, bool isChecked, bool isDone);

    const PanelRow& row() const { return row_; }
    PanelSectionKind sectionKind() const { return sectionKind_; }
    // The section's kind, "-" and the item id: how the list finds the row again across reloads.
    QString identity() const;
    bool isCursor() const { return isCursor_; }
    bool showsCheckbox() const { return showsCheckbox_; }
    bool isChecked() const { return isChecked_; }
    bool isDone() const { return isDone_; }
    // The text of the leading column: the quick-paste number, or empty (also while checkboxes show).
    QString leadingText() const;
    // The symbol drawn as icon, or empty for a swatch or an image.
    QString iconSymbol() const;
    // The image view of an image row (hidden while the row is done), else null.
    PanelSmallThumbnail* thumbnail() const;

    QSize sizeHint() const override { return {320, kHeight}; }

    // Where the list keeps this row in its content (null for a view that shows no row). The list shows only the
    // rows near its visible part; a row it keeps hidden further away still answers screen readers as a row of
    // the list, at this place.
    void setListRect(const QRect& rect) { listRect_ = rect; }
    QRect listRect() const { return listRect_; }
    // Listed but kept hidden by the list while the list itself shows.
    bool isParked() const;

signals:
    // A single click, by the modifiers held: Ctrl (the panel's ⌘) first, then Shift, else a plain click. A double
    // click sends its second click too, then doubleClicked.
    void clicked(int index);
    void commandClicked(int index);
    void shiftClicked(int index);
    void doubleClicked(int index);
    void contextMenuRequested(int index, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void sendClick(Qt::KeyboardModifiers modifiers);
    void placeThumbnail();
    static QRectF iconBox();
    void paintIcon(QPainter& p, const QRectF& box) const;
    void paintLeading(QPainter& p, const QRectF& box) const;

    const ThumbnailCache* cache_;
    PanelSmallThumbnail::Loader loader_;
    PanelRow row_;
    PanelSectionKind sectionKind_ = PanelSectionKind::recent;
    bool isCursor_ = false;
    bool showsCheckbox_ = false;
    bool isChecked_ = false;
    bool isDone_ = false;
    PanelSmallThumbnail* thumbnail_ = nullptr;
    int total_ = -1;
    QRect listRect_;
    // The title as cut for the room it had, kept until the row, that room or the font changes: fitting a long
    // title lays all of it out, and every repaint of the row would do that again.
    struct FittedTitle {
        qreal room = -1;
        QFont font;
        QString shown;
    };
    mutable std::optional<FittedTitle> fitted_;
};

} // namespace vimo
