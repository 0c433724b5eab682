#pragma once

#include "Models/PasteStackProgress.h"
#include "Models/SearchQuery.h"
#include "Views/Panel/Logic/PanelMenuAction.h"
#include "Views/Panel/Logic/PanelSection.h"
#include "Views/Panel/Logic/PanelSelection.h"
#include "Views/Panel/Widgets/PanelSmallThumbnail.h"

#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <optional>

class QScrollArea;

namespace vimo {

class PanelRowView;
class PanelTextBlock;
class ThumbnailCache;

// The left column of the panel: the sections, each a small header and its rows, in a scrolling list, and under
// it a line on the filter syntax while a search is active. It shows what it is given and reports the user's
// clicks and menu choices; the list moves only when the cursor changes (and when the user scrolls).
// Every row has its view (named, and known to screen readers, in list order), but only the views in and near the
// visible part of the list are placed and shown: a new list or a scroll moves a dozen views, not all of them.
class PanelListView final : public QWidget {
    Q_OBJECT
public:
    // `cache` and `loader` serve the image rows' thumbnails (PanelSmallThumbnail).
    PanelListView(const ThumbnailCache* cache, PanelSmallThumbnail::Loader loader, QWidget* parent = nullptr);

    // Row views are kept per section and item across calls, so a row that stays listed keeps its thumbnail.
    void setSections(const QList<PanelSection>& sections);
    // A different cursor scrolls its row just into view, by the least movement; a row already in view does not
    // move the list. Give the sections first when both change.
    void setCursor(int cursor);
    void setSelection(const PanelSelection& selection);
    void setStackProgress(const std::optional<PasteStackProgress>& progress);
    void setSearchQuery(const SearchQuery& query);

    // Whether a search shows the filter hint: free text, an application or a kind.
    static bool showsFilterHint(const SearchQuery& query);
    // A row's context menu: the entries of PanelMenu with their PanelMenuAction in each action's data(), and no
    // key bound to any of them (the shortcuts in the labels are reminders of the panel's own keys).
    static QMenu* makeContextMenu(const ClipItem& item, QWidget* parent = nullptr);

    const QList<PanelSection>& sections() const { return sections_; }
    int cursor() const { return cursor_; }
    // The view of the row at an index of the whole list, or null.
    PanelRowView* rowView(int index) const;
    QScrollArea* scrollArea() const { return scroll_; }
    PanelTextBlock* filterHint() const { return hint_; }
    // The context menu on screen, if any.
    QMenu* openMenu() const { return menu_; }
    // Where the row at an index of the whole list lies in the scrolled content (placed or not), or a null rect.
    QRect rowRect(int index) const;

signals:
    void clicked(int index);
    void commandClicked(int index);
    void shiftClicked(int index);
    void doubleClicked(int index);
    // A context-menu entry chosen on the row at `index`.
    void menuActionChosen(PanelMenuAction action, int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class SectionHeader;

    // A header or a row in list order, at its place in the content, whether its view is placed there or not.
    struct Slot {
        QWidget* view;
        int top;
        int height;
    };

    PanelRowView* takeRowView(const QString& identity, QHash<QString, PanelRowView*>& old);
    void placeColumn();
    void layOut();
    void placeVisible();
    void refreshMarks();
    void scrollToCursor();
    void showMenu(int index, const QPoint& globalPos);

    const ThumbnailCache* cache_;
    PanelSmallThumbnail::Loader loader_;
    QScrollArea* scroll_;
    QWidget* content_;
    PanelTextBlock* hint_;
    QWidget* hintRow_;
    int hintWidth_ = -1; // the width hintHeight_ was measured at
    int hintHeight_ = 0;
    QList<PanelSection> sections_;
    int cursor_ = 0;
    bool pendingScroll_ = false;
    QSet<qint64> selected_;
    std::optional<PasteStackProgress> stack_;
    QHash<QString, PanelRowView*> rows_; // by identity
    QList<PanelRowView*> spareRows_;
    QList<PanelRowView*> orderedRows_; // in list order
    QList<Slot> slots_;                // in list order, from the top
    int contentHeight_ = 0;
    int placedWidth_ = -1;
    QList<QWidget*> placed_;             // the views shown, in and near the visible part
    QHash<int, SectionHeader*> headers_; // by kind
    QPointer<QMenu> menu_;
};

} // namespace vimo
