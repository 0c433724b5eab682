/*
 * Lays the panel out as a set of slots, host widgets whose views can be swapped. The constructor
 * builds the slots, fills them with placeholders through the same setters callers use, connects
 * the view model's signals and ends with a first refresh(). From then on refresh() works out from
 * the view model and the settings which slots are visible, which content page is current and how
 * wide the list is. Replacing a view changes what a slot holds, not whether the slot shows.
 */
#include "Views/Panel/Widgets/PanelView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorLegibleContrast.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Protocols/SettingsReading.h"
#include "Views/Panel/Logic/PanelBannerResolver.h"
#include "Views/Panel/Logic/PanelViewModel.h"
#include "Views/Panel/Widgets/PanelMoveRegion.h"
#include "Views/Panel/Widgets/PanelSearchBar.h"
#include "Views/Shared/VimoColors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vimo {

namespace {

// place() adds views through slot->layout(), so a slot needs the layout made here before it can
// take a view.
QWidget* makeSlot(QWidget* slot, const QString& name) {
    slot->setObjectName(name);
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return slot;
}

QWidget* placeholder(const QString& part) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("panel.placeholder.") + part);
    return w;
}

} // namespace

PanelView::PanelView(PanelViewModel& viewModel, const SettingsReading& settings, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), settings_(settings) {
    setObjectName(QStringLiteral("panel.view"));
    setFixedSize(kSize);
    setBelorLegibleContrast(this, true);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    searchBar_ = new PanelSearchBar(viewModel_, this);
    stack->addWidget(searchBar_);

    bannerSlot_ = makeSlot(new QWidget(this), QStringLiteral("panel.slot.banner"));
    stack->addWidget(bannerSlot_);

    contentSlot_ = new QWidget(this);
    contentSlot_->setObjectName(QStringLiteral("panel.slot.content"));
    contentPages_ = new QStackedLayout(contentSlot_);
    splitPage_ = new QWidget(contentSlot_);
    auto* split = new QHBoxLayout(splitPage_);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    listSlot_ = makeSlot(new QWidget(splitPage_), QStringLiteral("panel.slot.list"));
    previewSlot_ = makeSlot(new PanelMoveRegion(splitPage_), QStringLiteral("panel.slot.preview"));
    split->addWidget(listSlot_, 1);
    split->addWidget(previewSlot_, 1);
    emptySlot_ = makeSlot(new QWidget(contentSlot_), QStringLiteral("panel.slot.empty"));
    contentPages_->addWidget(splitPage_);
    contentPages_->addWidget(emptySlot_);
    stack->addWidget(contentSlot_, 1);

    footerSlot_ = makeSlot(new PanelMoveRegion(this), QStringLiteral("panel.slot.footer"));
    stack->addWidget(footerSlot_);

    // Over everything else, outside the layout.
    quickLookSlot_ = makeSlot(new QWidget(this), QStringLiteral("panel.slot.quickLook"));

    setBannerView(placeholder(QStringLiteral("banner")));
    setListView(placeholder(QStringLiteral("list")));
    setPreviewView(placeholder(QStringLiteral("preview")));
    setEmptyView(placeholder(QStringLiteral("empty")));
    auto* footer = placeholder(QStringLiteral("footer"));
    // The footer slot has no fixed height of its own; it follows its view, so the placeholder has
    // to bring the 36 points.
    footer->setFixedHeight(kFooterHeight);
    setFooterView(footer);
    setQuickLookView(placeholder(QStringLiteral("quickLook")));

    belorFollowAppearance(this, [this] {
        // The palette holds resolved colours, not tokens, so the highlight has to be written again
        // for each appearance. Starting from palette() keeps the other roles.
        QPalette p = palette();
        p.setColor(QPalette::Highlight, VimoColors::accent().resolved());
        setPalette(p);
        update();
    });
    // The braced list gives `signal` a single type, so only signals with the same parameters can
    // join it. The settings are not connected here: after a change to them, refresh() has to be
    // called.
    for (auto signal :
         {&PanelViewModel::statusChanged, &PanelViewModel::stackProgressChanged, &PanelViewModel::sectionsChanged,
          &PanelViewModel::queryChanged, &PanelViewModel::quickLookVisibleChanged})
        connect(&viewModel_, signal, this, &PanelView::refresh);
    refresh();
}

PanelView::~PanelView() = default;

// Null is ignored, and so is the view already in place, which would otherwise be deleted and then
// added. The old view is deleted at once, so it must not be replaced from inside one of its own
// handlers. If it was destroyed elsewhere, the QPointer is null and the delete does nothing.
// show() is needed because Qt leaves a child added to a visible parent hidden.
void PanelView::place(QPointer<QWidget>& current, QWidget* slot, QWidget* view) {
    if (!view || view == current)
        return;
    delete current.data();
    slot->layout()->addWidget(view);
    current = view;
    view->show();
}

void PanelView::setBannerView(QWidget* view) {
    place(banner_, bannerSlot_, view);
}

void PanelView::setListView(QWidget* view) {
    place(list_, listSlot_, view);
}

void PanelView::setPreviewView(QWidget* view) {
    place(preview_, previewSlot_, view);
}

void PanelView::setEmptyView(QWidget* view) {
    place(empty_, emptySlot_, view);
}

void PanelView::setFooterView(QWidget* view) {
    place(footer_, footerSlot_, view);
}

void PanelView::setQuickLookView(QWidget* view) {
    place(quickLook_, quickLookSlot_, view);
}

void PanelView::refresh() {
    std::optional<PanelBanner> banner =
        PanelBannerResolver::banner(viewModel_.status(), viewModel_.stackProgress(), viewModel_.storeFailed());
    // A hidden slot takes no height, so the content below grows into its place.
    bannerSlot_->setVisible(banner.has_value());
    // Emitted only when the banner differs from the last one, and after it is stored, so banner()
    // already agrees inside a handler. The constructor's refresh() runs before a caller can
    // connect; the first banner is read from banner().
    if (banner != shownBanner_) {
        shownBanner_ = std::move(banner);
        emit bannerChanged(shownBanner_);
    }

    // An empty list shows the empty state alone: no list, and no preview column even when the pane is on.
    const bool empty = viewModel_.emptyState().kind != PanelEmptyState::Kind::none;
    contentPages_->setCurrentWidget(empty ? emptySlot_ : splitPage_);
    const bool showsPreview = !empty && settings_.snapshot().showPreviewPane;
    previewSlot_->setVisible(showsPreview);
    if (showsPreview) {
        // The two fixed widths, 300 + 340, fill the panel's 640 points exactly; changing one means
        // changing the other.
        listSlot_->setFixedWidth(kListWidthBesidePreview);
        previewSlot_->setFixedWidth(kPreviewWidth);
    } else {
        // Undoes setFixedWidth(), which set both limits to 300; otherwise the list would stay
        // narrow beside an empty area.
        listSlot_->setMinimumWidth(0);
        listSlot_->setMaximumWidth(QWIDGETSIZE_MAX);
    }

    quickLookSlot_->setVisible(viewModel_.isQuickLookVisible());
    quickLookSlot_->raise();
}

void PanelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages this slot, so it is sized by hand. Qt delivers a hidden widget's resize
    // event before it is first shown, by which time the constructor has made the slot.
    quickLookSlot_->setGeometry(rect());
}

void PanelView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    // The corners outside the arc stay unpainted. Size and radius equal those of PanelWindow,
    // whose shape mask follows the same curve.
    belorFillRoundedRect(p, bounds, kCornerRadius, BelorColors::surfaceSecondary().resolved());
    belorStrokeRoundedRect(p, bounds, kCornerRadius, belorWithOpacity(BelorColors::text().resolved(), 0.14), 0.5);
}

} // namespace vimo
