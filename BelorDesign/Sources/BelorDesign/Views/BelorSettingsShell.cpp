/*
 * Builds a fixed-size settings body with a filterable list of section rows on the left and one
 * section's pane on the right. The selected id is the shared state: rows take their highlight from
 * it, and the header and pane are looked up by it in the full section list, not in the filtered
 * one. A row click stores the id, refreshes both sides and then emits a signal, whereas setting
 * the selection from outside emits nothing. Typing in the search field replaces the row widgets
 * and leaves the pane alone.
 */
#include "BelorDesign/Views/BelorSettingsShell.h"

#include "BelorDesign/Components/BelorSettingsSectionFilter.h"
#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSearchField.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vimo {

namespace {
class Sidebar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), BelorColors::surfaceSecondary().resolved());
        // A line half a unit wide along the right edge: at a width of 180 it covers 179.5 to 180.
        p.fillRect(QRectF(width() - 0.5, 0, 0.5, height()), BelorColors::separator().resolved());
    }
};
} // namespace

BelorSettingsSidebarRow::BelorSettingsSidebarRow(const BelorSettingsSection& section, QWidget* parent)
    : QAbstractButton(parent), section_(section) {
    setObjectName(QStringLiteral("settings.sidebar.") + section.title);
    setAccessibleName(section.title);
    setFont(BelorFont::system(13));
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    belorSetAccessibleRole(this, QAccessible::PageTab);
    belorSetAccessibleSelected(this, false);
    belorFollowAppearance(this, [] {});
}

// Changes only what is shown and what accessibility reports. It emits nothing, so the shell can
// call it on every row without causing a loop.
void BelorSettingsSidebarRow::setSelected(bool selected) {
    selected_ = selected;
    belorSetAccessibleSelected(this, selected);
    update();
}

void BelorSettingsSidebarRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = BelorColors::accent(this);
    // What is drawn on the accent: the palette's highlighted text (white unless a window chose its own).
    const QColor onAccent = palette().color(QPalette::Active, QPalette::HighlightedText);
    if (selected_)
        belorFillRoundedRect(p, rect(), 6, accent);
    // Centred vertically: in a row 28 high the 14 high symbol starts at 7.
    const QRectF symbolBox(8, (height() - 14) / 2.0, 16, 14);
    BelorSymbol::paint(p, section_.systemImage, symbolBox, QBrush(selected_ ? onAccent : accent));
    p.setPen(selected_ ? onAccent : BelorColors::text().resolved());
    // The text starts after the left margin, symbol and gap, 8 + 16 + 7 = 31, and stops 8 before
    // the right edge. A row 164 wide leaves 125 for the title, and a longer one is elided.
    const QRectF textBox(8 + 16 + 7, 0, width() - 8 - 16 - 7 - 8, height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(section_.title, Qt::ElideRight, int(textBox.width())));
    if (hasFocus())
        belorStrokeRoundedRect(p, rect(), 6, belorWithOpacity(accent, 0.6), 2);
}

BelorSettingsShell::BelorSettingsShell(QList<BelorSettingsSection> sections, const QString& selectedId, Detail detail,
                                       QWidget* parent)
    : QWidget(parent), sections_(std::move(sections)), selection_(selectedId), detail_(std::move(detail)) {
    setFixedSize(700, 550);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* sidebar = new Sidebar(this);
    sidebar->setFixedWidth(180);
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(8, 38, 8, 8);
    side->setSpacing(2);
    search_ = new BelorSettingsSearchField(QString(), QStringLiteral("Search settings\u2026"), sidebar);
    side->addWidget(search_);
    side->addSpacing(4);
    // The rows get a layout of their own, so rebuilt rows land between the search field and the
    // stretch that pushes them to the top.
    rows_ = new QVBoxLayout;
    rows_->setSpacing(2);
    side->addLayout(rows_);
    side->addStretch(1);
    row->addWidget(sidebar);

    auto* detailWidget = new QWidget(this);
    detailWidget->setObjectName(QStringLiteral("settings.detail"));
    detailColumn_ = new QVBoxLayout(detailWidget);
    detailColumn_->setContentsMargins(0, 0, 0, 0);
    detailColumn_->setSpacing(0);
    header_ = belorPlainLabel(QString(), BelorFont::system(15, QFont::DemiBold), detailWidget);
    header_->setMinimumHeight(38);
    header_->setContentsMargins(22, 0, 22, 0);
    header_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setObjectName(QStringLiteral("settings.detail.header"));
    belorSetAccessibleRole(header_, QAccessible::Heading);
    detailColumn_->addWidget(header_);
    row->addWidget(detailWidget, 1);

    connect(search_, &BelorSettingsSearchField::textChanged, this, [this] { rebuildRows(); });
    // Both calls need the widgets made above: rebuildRows reads the search text and fills rows_,
    // and showDetail writes to header_ and detailColumn_.
    rebuildRows();
    showDetail();
    belorFollowAppearance(this, [this] { belorSetTextColor(header_, BelorColors::text().resolved()); });
}

// Shows the section with this id without emitting selectionChanged. An id that matches no section
// is kept, but then no row is highlighted, the header is empty and there is no pane.
void BelorSettingsShell::setSelection(const QString& id) {
    selection_ = id;
    for (auto* r : rowWidgets_)
        r->setSelected(r->section().id == selection_);
    showDetail();
}

QString BelorSettingsShell::searchText() const {
    return search_->text();
}
void BelorSettingsShell::setSearchText(const QString& text) {
    search_->setText(text);
}

// The pointers are good only until the next change of the search text, because rebuildRows
// schedules these rows for deletion and makes new ones.
QList<BelorSettingsSidebarRow*> BelorSettingsShell::visibleRows() const {
    return rowWidgets_;
}

// Replaces all rows with those that pass the filter. A selected section may be filtered out;
// selection_ stays as it is, so its row is highlighted again once it reappears.
void BelorSettingsShell::rebuildRows() {
    for (auto* r : rowWidgets_) {
        rows_->removeWidget(r);
        // Deletion waits for the event loop, so the old row is hidden now to keep it from showing
        // beside its replacements.
        r->hide();
        r->deleteLater();
    }
    rowWidgets_.clear();
    for (const auto& section : BelorSettingsSectionFilter::filter(sections_, search_->text())) {
        auto* r = new BelorSettingsSidebarRow(section, this);
        r->setSelected(section.id == selection_);
        // The click handler runs long after the loop, so it needs a copy of the id and not a
        // reference to the loop's section.
        const QString id = section.id;
        connect(r, &QAbstractButton::clicked, this, [this, id] {
            setSelection(id);
            emit selectionChanged(id);
        });
        rows_->addWidget(r);
        rowWidgets_ << r;
    }
}

// Brings the header and pane in line with selection_. The loop does not stop at the first match,
// so if two sections share an id the last one is shown.
void BelorSettingsShell::showDetail() {
    const BelorSettingsSection* selected = nullptr;
    for (const auto& s : sections_)
        if (s.id == selection_)
            selected = &s;
    header_->setText(selected ? selected->title : QString());
    // The header is always refreshed, but a pane already built for this id is kept with its state.
    // Clicking the selected row again therefore does not call the factory.
    if (pane_ && paneFor_ == selection_)
        return;
    if (pane_) {
        // Hidden at once: what the old pane has going (a recording, an open sheet) ends now, not when it is deleted.
        detailColumn_->removeWidget(pane_);
        pane_->hide();
        pane_->deleteLater();
        pane_ = nullptr;
    }
    paneFor_ = selection_;
    if (selected && detail_) {
        pane_ = detail_(*selected);
        if (pane_) {
            pane_->setParent(this);
            detailColumn_->addWidget(pane_, 1);
            pane_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            // Changing a widget's parent hides it, so the pane must be shown explicitly.
            pane_->show();
        }
    }
    if (!pane_)
        detailColumn_->addStretch(1);
}

} // namespace vimo
