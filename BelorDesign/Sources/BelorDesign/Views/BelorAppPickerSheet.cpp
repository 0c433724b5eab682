/*
 * Shows a searchable list of tickable applications and keeps the set of ticked ids in the sheet,
 * not in the rows. A click on a row or bulk button computes a new set, which goes through write():
 * store it, refresh the rows and count, then tell listeners. A change of the search text or items
 * instead rebuilds the rows from the filtered list and leaves the set alone. Rows paint themselves
 * from a selected flag that the sheet pushes into them.
 */
#include "BelorDesign/Views/BelorAppPickerSheet.h"

#include "BelorDesign/Components/BelorAppPickerLogic.h"
#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSearchField.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace vimo {

namespace {
// The colour sits in a style sheet, which does not follow the appearance by itself, so it is
// written again through the appearance callback.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->setAutoFillBackground(false);
    belorFollowAppearance(line, [line] {
        line->setStyleSheet(
            QStringLiteral("background: %1;").arg(BelorColors::separator().resolved().name(QColor::HexArgb)));
    });
    return line;
}
} // namespace

// The item is copied, so the row does not depend on the list it was built from. The button is not
// made checkable: a click changes nothing here, and the tick moves only when the sheet calls
// setSelected().
BelorAppPickerRow::BelorAppPickerRow(const BelorAppPickerItem& item, bool selected, QWidget* parent)
    : QAbstractButton(parent), item_(item), selected_(selected) {
    setObjectName(QStringLiteral("app-picker.row.") + item.id);
    setAccessibleName(item.name);
    setAccessibleDescription(item.isRunning ? item.detail + QStringLiteral(", Running") : item.detail);
    setFixedHeight(44);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    belorSetAccessibleRole(this, QAccessible::CheckBox);
    belorSetAccessibleSelected(this, selected);
}

void BelorAppPickerRow::setSelected(bool selected) {
    selected_ = selected;
    // The accessible state is kept apart from the painted one, so both must change together or a
    // screen reader would report the old tick.
    belorSetAccessibleSelected(this, selected);
    update();
}

// Lays the row out from left to right by moving x along. In a row 380 wide the check box spans 10
// to 28, the icon 38 to 70, and the text starts at 80. It ends at 370, or at 354 when a running
// dot takes 364 to 370.
void BelorAppPickerRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cy = height() / 2.0;
    qreal x = 10;
    BelorSymbol::paint(p, selected_ ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                       QRectF(x, cy - 9, 18, 18),
                       QBrush(selected_ ? BelorColors::accent() : BelorColors::textSubdued().resolved()));
    x += 18 + 10;
    const QRectF iconRect(x, cy - 16, 32, 32);
    if (!item_.icon.isNull())
        item_.icon.paint(&p, iconRect.toRect());
    else
        belorFillRoundedRect(p, iconRect, 7, BelorColors::surfaceTertiary().resolved());
    x += 32 + 10;
    const qreal right = item_.isRunning ? width() - 10 - 6 - 10 : width() - 10;
    // Names and identifiers come from outside: drawn as plain text, never interpreted.
    QFont nameFont = BelorFont::body();
    QFont detailFont = BelorFont::system(10);
    const QFontMetrics nm(nameFont), dm(detailFont);
    // The two text lines and the 1 pixel gap are centred as one block, whatever the fonts'
    // heights.
    const qreal blockH = nm.height() + 1 + dm.height();
    const qreal top = cy - blockH / 2;
    p.setFont(nameFont);
    p.setPen(BelorColors::text().resolved());
    // Elided to the same width as the rectangle, so a long name ends in an ellipsis and does not
    // run under the dot.
    p.drawText(QRectF(x, top, right - x, nm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               nm.elidedText(item_.name, Qt::ElideRight, int(right - x)));
    p.setFont(detailFont);
    p.setPen(BelorColors::textSubdued().resolved());
    p.drawText(QRectF(x, top + nm.height() + 1, right - x, dm.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               dm.elidedText(item_.detail, Qt::ElideRight, int(right - x)));
    if (item_.isRunning) {
        p.setPen(Qt::NoPen);
        p.setBrush(BelorColors::success().resolved());
        p.drawEllipse(QRectF(width() - 10 - 6, cy - 3, 6, 6));
    }
}

// The selection is taken as given and may hold ids that no item has. The search field, list layout
// and count label must all exist before the first rebuild(), which uses all three.
BelorAppPickerSheet::BelorAppPickerSheet(QList<BelorAppPickerItem> items, QSet<QString> selection,
                                         const QString& searchPlaceholder, std::function<void()> onDone,
                                         QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selection_(std::move(selection)), onDone_(std::move(onDone)) {
    setFixedSize(400, 470);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    search_ = new BelorSettingsSearchField(QString(), searchPlaceholder, this);
    auto* searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(8, 8, 8, 8);
    searchBox->addWidget(search_);
    column->addLayout(searchBox);
    column->addWidget(divider(this));

    auto* bulk = new QHBoxLayout;
    bulk->setContentsMargins(10, 6, 10, 6);
    bulk->setSpacing(8);
    auto* selectAll = new QPushButton(QStringLiteral("Select All"), this);
    auto* deselectAll = new QPushButton(QStringLiteral("Deselect All"), this);
    selectAll->setObjectName(QStringLiteral("app-picker.select-all"));
    deselectAll->setObjectName(QStringLiteral("app-picker.deselect-all"));
    for (auto* b : {selectAll, deselectAll})
        b->setFont(BelorFont::system(11));
    count_ = belorPlainLabel(QString(), BelorFont::caption(), this);
    count_->setObjectName(QStringLiteral("app-picker.count"));
    bulk->addWidget(selectAll);
    bulk->addWidget(deselectAll);
    bulk->addStretch(1);
    bulk->addWidget(count_);
    column->addLayout(bulk);
    column->addWidget(divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the list take the width of the viewport, so the rows stretch with it instead of staying
    // at their size hint.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    belorSlimScrollBar(scroll->verticalScrollBar());
    auto* listWidget = new QWidget(scroll);
    list_ = new QVBoxLayout(listWidget);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    // Takes up the spare height below the rows, so a short list stays at the top. Rows are
    // inserted before it.
    list_->addStretch(1);
    scroll->setWidget(listWidget);
    column->addWidget(scroll, 1);
    column->addWidget(divider(this));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(10, 8, 10, 8);
    footer->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("app-picker.done"));
    done->setDefault(true);
    done->setAutoDefault(true);
    done->setFont(BelorFont::system(11));
    footer->addWidget(done);
    column->addLayout(footer);

    connect(selectAll, &QPushButton::clicked, this, [this] {
        // Only the items that match the search at the moment of the click are passed on, together
        // with the whole current selection.
        write(BelorAppPickerLogic::selectAll(selection_, BelorAppPickerLogic::filter(items_, query())));
    });
    connect(deselectAll, &QPushButton::clicked, this, [this] {
        write(BelorAppPickerLogic::deselectAll(selection_, BelorAppPickerLogic::filter(items_, query())));
    });
    connect(done, &QPushButton::clicked, this, [this] {
        if (onDone_)
            onDone_();
    });
    // Return presses Done from anywhere in the sheet.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // The shortcut acts only while the focus is within the sheet, so Return keeps its usual
        // meaning in the rest of the window. Key_Enter is the one on the numeric keypad.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, done, &QPushButton::click);
    }
    connect(search_, &BelorSettingsSearchField::textChanged, this, [this] { rebuild(); });
    rebuild();
    belorFollowAppearance(this, [this] { refreshLook(); });
}

QString BelorAppPickerSheet::query() const {
    return search_->text();
}
void BelorAppPickerSheet::setQuery(const QString& query) {
    search_->setText(query);
}

// Updates the ticks and count without emitting selectionChanged, so an owner can push a new set
// from its own handler of that signal without causing a loop.
void BelorAppPickerSheet::setSelection(const QSet<QString>& selection) {
    selection_ = selection;
    refreshLook();
}

// The selection is not pruned: ids missing from the new items stay in it and are still counted.
void BelorAppPickerSheet::setItems(QList<BelorAppPickerItem> items) {
    items_ = std::move(items);
    rebuild();
}

// The single way in for changes made by the user. The sheet is brought up to date before the
// signal, so a listener that reads selection() or countText() sees the new state. The signal is
// sent even if the new set equals the old one, as when Select All finds all of them ticked.
void BelorAppPickerSheet::write(QSet<QString> selection) {
    selection_ = std::move(selection);
    refreshLook();
    emit selectionChanged(selection_);
}

QString BelorAppPickerSheet::countText() const {
    // Counts the whole selection, including ids that the search hides: with 5 ticked and 2 of them
    // shown, it still reads "5 selected".
    return QStringLiteral("%1 selected").arg(selection_.size());
}

void BelorAppPickerSheet::rebuild() {
    for (auto* w : rows_)
        w->deleteLater();
    for (auto* w : dividers_)
        w->deleteLater();
    rows_.clear();
    dividers_.clear();
    auto* host = list_->parentWidget();
    int at = 0;
    for (const auto& item : BelorAppPickerLogic::filter(items_, query())) {
        auto* row = new BelorAppPickerRow(item, selection_.contains(item.id), host);
        const QString id = item.id;
        // The id is copied because the loop's item is gone by the time of a click. The selection
        // is read through this at that moment, so a toggle builds on the latest set and not on the
        // one at rebuild time.
        connect(row, &QAbstractButton::clicked, this,
                [this, id] { write(BelorAppPickerLogic::toggle(id, selection_)); });
        auto* line = divider(host);
        // Positions count up from 0, so two items give row, line, row, line at 0 to 3, all ahead
        // of the stretch.
        list_->insertWidget(at++, row);
        list_->insertWidget(at++, line);
        rows_ << row;
        dividers_ << line;
    }
    refreshLook();
}

// Updates existing rows in place, which is enough when only the selection or appearance changes
// and keeps the scroll position and focus.
void BelorAppPickerSheet::refreshLook() {
    for (auto* r : rows_)
        r->setSelected(selection_.contains(r->item().id));
    count_->setText(countText());
    belorSetTextColor(count_, BelorColors::textSubdued().resolved());
}

} // namespace vimo
