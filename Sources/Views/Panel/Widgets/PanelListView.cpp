#include "Views/Panel/Widgets/PanelListView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Panel/Logic/PanelMenu.h"
#include "Views/Panel/Widgets/PanelRowView.h"
#include "Views/Panel/Widgets/PanelTextBlock.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vimo {

namespace {
constexpr int kPadding = 6; // around the stack of headers and rows
constexpr int kGap = 1;     // between headers and rows

QString sectionSymbol(PanelSectionKind kind) {
    switch (kind) {
    case PanelSectionKind::pinned:
        return QStringLiteral("pin");
    case PanelSectionKind::recent:
        return QStringLiteral("clock");
    case PanelSectionKind::results:
        return QStringLiteral("magnifyingglass");
    case PanelSectionKind::stack:
        return QStringLiteral("square.3.layers.3d");
    }
    return {};
}
} // namespace

// A section's header: its kind's symbol and its title, in the subdued colour.
class PanelListView::SectionHeader final : public QWidget {
public:
    explicit SectionHeader(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        belorSetAccessibleRole(this, QAccessible::Heading);
        setFixedHeight(6 + int(std::ceil(QFontMetricsF(titleFont()).height())) + 3);
    }
    void setSection(PanelSectionKind kind, const QString& title) {
        kind_ = kind;
        title_ = title;
        setObjectName(QStringLiteral("panel.section.") + caseName(kind));
        setAccessibleName(title);
        update();
    }
    QString title() const { return title_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = BelorColors::textSubdued().resolved();
        const QRectF line(8, 6, width() - 16, height() - 9);
        const qreal s = 10 * 1.15;
        BelorSymbol::paint(p, sectionSymbol(kind_), QRectF(line.left(), line.center().y() - s / 2, s, s), color);
        p.setFont(titleFont());
        p.setPen(color);
        const QRectF text = line.adjusted(s + 6, 0, 0, 0);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(titleFont()).elidedText(title_, Qt::ElideRight, text.width()));
    }

private:
    static QFont titleFont() { return BelorFont::system(12, QFont::Medium); }

    PanelSectionKind kind_ = PanelSectionKind::recent;
    QString title_;
};

PanelListView::PanelListView(const ThumbnailCache* cache, PanelSmallThumbnail::Loader loader, QWidget* parent)
    : QWidget(parent), cache_(cache), loader_(std::move(loader)) {
    // No layout of its own: the scroll area and the hint row are placed by placeColumn(), so that the hint
    // appearing resizes the scroll area alone instead of laying out the panel around it again.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(false);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    scroll_->setWidget(content_);
    // After setWidget(), which switches it on: the rows lie on the panel's own surface.
    content_->setAutoFillBackground(false);
    scroll_->viewport()->installEventFilter(this);
    // After the scroll area's own connection, which has moved the content by then.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &PanelListView::placeVisible);

    const QFont hintFont = BelorFont::system(11);
    const QFont mono = BelorFont::systemMono(11);
    hint_ = new PanelTextBlock(
        {{QStringLiteral("Filter with "), hintFont},
         {QStringLiteral("is:image"), mono},
         {QStringLiteral(", "), hintFont},
         {QStringLiteral("is:link"), mono},
         {QStringLiteral(" or "), hintFont},
         {QStringLiteral("@app"), mono}},
        [] { return BelorColors::textSubdued().resolved(); }, this);
    hint_->setContentsMargins(0, 0, 0, 0);
    hintRow_ = new QWidget(this);
    hintRow_->setObjectName(QStringLiteral("panel.filterHint"));
    auto* hintLayout = new QVBoxLayout(hintRow_);
    hintLayout->setContentsMargins(14, 6, 14, 6);
    hintLayout->addWidget(hint_);
    hintRow_->setVisible(false);
}

bool PanelListView::showsFilterHint(const SearchQuery& query) {
    return !query.text.isEmpty() || query.app.has_value() || query.kind.has_value();
}

QMenu* PanelListView::makeContextMenu(const ClipItem& item, QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const PanelMenuEntry& entry : PanelMenu::entries(item)) {
        if (entry.dividerAbove)
            menu->addSeparator();
        QAction* action = menu->addAction(entry.label());
        action->setData(int(entry.action));
    }
    return menu;
}

QRect PanelListView::rowRect(int index) const {
    const PanelRowView* view = rowView(index);
    return view ? view->listRect() : QRect();
}

PanelRowView* PanelListView::rowView(int index) const {
    for (PanelRowView* r : orderedRows_)
        if (r->row().index == index)
            return r;
    return nullptr;
}

PanelRowView* PanelListView::takeRowView(const QString& identity, QHash<QString, PanelRowView*>& old) {
    if (PanelRowView* kept = old.take(identity))
        return kept;
    if (!spareRows_.isEmpty())
        return spareRows_.takeLast();
    auto* row = new PanelRowView(cache_, loader_, content_);
    row->hide(); // until placed: a view made before the list first shows would otherwise show with it
    connect(row, &PanelRowView::clicked, this, &PanelListView::clicked);
    connect(row, &PanelRowView::commandClicked, this, &PanelListView::commandClicked);
    connect(row, &PanelRowView::shiftClicked, this, &PanelListView::shiftClicked);
    connect(row, &PanelRowView::doubleClicked, this, &PanelListView::doubleClicked);
    connect(row, &PanelRowView::contextMenuRequested, this, &PanelListView::showMenu);
    return row;
}

void PanelListView::setSections(const QList<PanelSection>& sections) {
    sections_ = sections;
    int total = 0;
    for (const PanelSection& s : sections_)
        total += int(s.rows.size());

    QHash<QString, PanelRowView*> old = std::move(rows_);
    rows_.clear();
    orderedRows_.clear();
    // The views of rows that leave the list serve the new rows first: a search that lists other rows (or the same
    // items in another section) makes no new views while old ones stand idle.
    QSet<QString> identities;
    for (const PanelSection& section : sections_)
        for (const PanelRow& row : section.rows)
            identities.insert(caseName(section.kind) + QLatin1Char('-') + QString::number(row.id()));
    for (auto it = old.begin(); it != old.end();) {
        if (identities.contains(it.key())) {
            ++it;
            continue;
        }
        spareRows_.append(it.value());
        it = old.erase(it);
    }
    // Every place follows from the fixed heights of headers and rows: no view is measured or moved for it.
    slots_.clear();
    int y = kPadding;
    const auto addSlot = [&](QWidget* view, int height) {
        if (!slots_.isEmpty())
            y += kGap;
        slots_.append(Slot{view, y, height});
        y += height;
    };
    QSet<int> usedHeaders;
    for (const PanelSection& section : sections_) {
        SectionHeader*& header = headers_[int(section.kind)];
        if (!header) {
            header = new SectionHeader(content_);
            header->hide(); // until placed
        }
        header->setSection(section.kind, section.title);
        usedHeaders.insert(int(section.kind));
        addSlot(header, header->height());
        for (const PanelRow& row : section.rows) {
            const QString identity = caseName(section.kind) + QLatin1Char('-') + QString::number(row.id());
            if (rows_.contains(identity))
                continue; // the same item twice in one section: its first row stands
            PanelRowView* view = takeRowView(identity, old);
            view->setRow(row, section.kind, total);
            rows_.insert(identity, view);
            orderedRows_.append(view);
            addSlot(view, PanelRowView::kHeight);
        }
    }
    contentHeight_ = sections_.isEmpty() ? 0 : y + kPadding;
    spareRows_.append(old.values()); // a repeated item's second view
    for (PanelRowView* unused : std::as_const(spareRows_)) {
        unused->hide();
        unused->setObjectName(QString()); // a spare row answers to no row's name
        unused->setListRect(QRect());
    }
    for (auto it = headers_.cbegin(); it != headers_.cend(); ++it)
        if (!usedHeaders.contains(it.key()))
            it.value()->hide();
    refreshMarks();
    placedWidth_ = -1; // every slot may hold another view now
    layOut();
    // A cursor change that came just before its sections scrolls now; any later one scrolls by itself.
    if (pendingScroll_)
        scrollToCursor();
    pendingScroll_ = false;
}

void PanelListView::setCursor(int cursor) {
    if (cursor == cursor_)
        return;
    cursor_ = cursor;
    refreshMarks();
    pendingScroll_ = true;
    scrollToCursor();
}

void PanelListView::setSelection(const PanelSelection& selection) {
    if (selection.ids == selected_)
        return;
    selected_ = selection.ids;
    refreshMarks();
}

void PanelListView::setStackProgress(const std::optional<PasteStackProgress>& progress) {
    if (progress == stack_)
        return;
    stack_ = progress;
    refreshMarks();
}

void PanelListView::setSearchQuery(const SearchQuery& query) {
    const bool shown = showsFilterHint(query);
    if (shown == !hintRow_->isHidden())
        return;
    hintRow_->setVisible(shown);
    placeColumn();
}

void PanelListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeColumn();
}

void PanelListView::placeColumn() {
    const int w = width();
    if (w != hintWidth_) {
        hintWidth_ = w;
        hintHeight_ = hintRow_->hasHeightForWidth() ? hintRow_->heightForWidth(w) : hintRow_->sizeHint().height();
    }
    const int hint = hintRow_->isHidden() ? 0 : hintHeight_;
    scroll_->setGeometry(0, 0, w, std::max(0, height() - hint));
    hintRow_->setGeometry(0, height() - hint, w, hint);
}

void PanelListView::refreshMarks() {
    const bool checkboxes = !selected_.isEmpty();
    for (PanelRowView* view : std::as_const(orderedRows_)) {
        const PanelRow& row = view->row();
        const bool done = stack_ && row.index < stack_->position - 1;
        view->setMarks(row.index == cursor_, checkboxes, selected_.contains(row.id()), done);
    }
}

void PanelListView::layOut() {
    const int width = scroll_->viewport()->width();
    const int viewportHeight = scroll_->viewport()->height();
    content_->resize(width, std::max(contentHeight_, viewportHeight));
    // The range is set here too, so that a scroll in the same turn already sees the new length.
    scroll_->verticalScrollBar()->setRange(0, std::max(0, contentHeight_ - viewportHeight));
    scroll_->verticalScrollBar()->setPageStep(viewportHeight);
    placeVisible();
}

void PanelListView::placeVisible() {
    const int width = std::max(0, scroll_->viewport()->width() - 2 * kPadding);
    // A few rows beyond each edge, so that a scroll by a row or two finds them ready.
    constexpr int kMargin = 3 * (PanelRowView::kHeight + kGap);
    const int top = scroll_->verticalScrollBar()->value() - kMargin;
    const int bottom = scroll_->verticalScrollBar()->value() + scroll_->viewport()->height() + kMargin;
    // Every listed row knows its place, placed or not; only a new list or width changes them.
    if (width != placedWidth_) {
        placedWidth_ = width;
        for (const Slot& slot : std::as_const(slots_))
            if (auto* row = qobject_cast<PanelRowView*>(slot.view))
                row->setListRect(QRect(kPadding, slot.top, width, slot.height));
    }
    auto first = std::partition_point(slots_.cbegin(), slots_.cend(),
                                      [&](const Slot& slot) { return slot.top + slot.height <= top; });
    QList<QWidget*> placed;
    for (auto it = first; it != slots_.cend() && it->top < bottom; ++it) {
        it->view->setGeometry(kPadding, it->top, width, it->height);
        it->view->show();
        placed.append(it->view);
    }
    for (QWidget* view : std::as_const(placed_))
        if (!placed.contains(view))
            view->hide();
    placed_ = std::move(placed);
}

void PanelListView::scrollToCursor() {
    // The cursor's item, then the first section that lists it: the same item may be in two sections.
    const PanelRowView* cursorRow = rowView(cursor_);
    if (!cursorRow)
        return; // no cursor item (yet): the next sections may bring it
    pendingScroll_ = false;
    const qint64 id = cursorRow->row().id();
    const PanelRowView* target = nullptr;
    for (const PanelSection& section : std::as_const(sections_)) {
        const QString identity = caseName(section.kind) + QLatin1Char('-') + QString::number(id);
        if ((target = rows_.value(identity)))
            break;
    }
    if (!target)
        return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int top = target->listRect().top();
    const int bottom = target->listRect().top() + PanelRowView::kHeight;
    const int visible = scroll_->viewport()->height();
    int value = bar->value();
    if (top < value)
        value = top;
    else if (bottom > value + visible)
        value = bottom - visible;
    if (value != bar->value())
        bar->setValue(value);
}

void PanelListView::showMenu(int index, const QPoint& globalPos) {
    const PanelRowView* view = rowView(index);
    if (!view)
        return;
    if (menu_)
        menu_->close();
    QMenu* menu = makeContextMenu(view->row().item, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu, &QMenu::triggered, this,
            [this, index](QAction* action) { emit menuActionChosen(PanelMenuAction(action->data().toInt()), index); });
    menu_ = menu;
    menu->popup(globalPos);
}

bool PanelListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        layOut();
    return QWidget::eventFilter(watched, event);
}

} // namespace vimo
