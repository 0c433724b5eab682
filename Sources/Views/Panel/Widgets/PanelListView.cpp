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
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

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
    column->addWidget(scroll_, 1);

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
    auto* hintRow = new QWidget(this);
    hintRow->setObjectName(QStringLiteral("panel.filterHint"));
    auto* hintLayout = new QVBoxLayout(hintRow);
    hintLayout->setContentsMargins(14, 6, 14, 6);
    hintLayout->addWidget(hint_);
    hintRow->setVisible(false);
    column->addWidget(hintRow);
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
    QSet<int> usedHeaders;
    for (const PanelSection& section : sections_) {
        SectionHeader*& header = headers_[int(section.kind)];
        if (!header)
            header = new SectionHeader(content_);
        header->setSection(section.kind, section.title);
        usedHeaders.insert(int(section.kind));
        for (const PanelRow& row : section.rows) {
            const QString identity = caseName(section.kind) + QLatin1Char('-') + QString::number(row.id());
            if (rows_.contains(identity))
                continue; // the same item twice in one section: its first row stands
            PanelRowView* view = takeRowView(identity, old);
            view->setRow(row, section.kind, total);
            rows_.insert(identity, view);
            orderedRows_.append(view);
        }
    }
    spareRows_.append(old.values()); // a repeated item's second view
    for (PanelRowView* unused : std::as_const(spareRows_)) {
        unused->hide();
        unused->setObjectName(QString()); // a spare row answers to no row's name
    }
    for (auto it = headers_.cbegin(); it != headers_.cend(); ++it)
        it.value()->setVisible(usedHeaders.contains(it.key()));
    refreshMarks();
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
    hint_->parentWidget()->setVisible(showsFilterHint(query));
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
    int y = kPadding;
    bool first = true;
    const auto place = [&](QWidget* w, int h) {
        if (!first)
            y += kGap;
        first = false;
        w->setGeometry(kPadding, y, std::max(0, width - 2 * kPadding), h);
        w->show();
        y += h;
    };
    int next = 0;
    for (const PanelSection& section : std::as_const(sections_)) {
        SectionHeader* header = headers_.value(int(section.kind));
        place(header, header->height());
        // The section's rows are the next ones in list order (a repeated item was left out).
        QSet<qint64> seen;
        for (const PanelRow& row : section.rows) {
            if (seen.contains(row.id()))
                continue;
            seen.insert(row.id());
            place(orderedRows_.at(next++), PanelRowView::kHeight);
        }
    }
    const int height = sections_.isEmpty() ? 0 : y + kPadding;
    const int viewportHeight = scroll_->viewport()->height();
    content_->resize(width, std::max(height, viewportHeight));
    // The range is set here too, so that a scroll in the same turn already sees the new length.
    scroll_->verticalScrollBar()->setRange(0, std::max(0, height - viewportHeight));
    scroll_->verticalScrollBar()->setPageStep(viewportHeight);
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
    const int top = target->y();
    const int bottom = target->y() + target->height();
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
