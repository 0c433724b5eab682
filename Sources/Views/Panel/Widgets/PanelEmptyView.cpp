/*
 * Builds a column of one symbol and two text blocks once, then swaps their contents in place for
 * each state. The constructor ends in the same setState() call that later changes use, so both
 * take one path. The accessible name is put together from the texts read back from the blocks.
 */
#include "Views/Panel/Widgets/PanelEmptyView.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Panel/Widgets/PanelTextBlock.h"

#include <QVBoxLayout>

namespace vimo {

PanelEmptyView::PanelEmptyView(const PanelEmptyState& state, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("panel.empty"));
    belorSetAccessibleRole(this, QAccessible::StaticText);
    // A function rather than a colour, so that each call resolves the token again.
    const auto subdued = [] { return BelorColors::textSubdued().resolved(); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(8);
    // This stretch and its equal after the detail text share the spare height, which centres the
    // column vertically.
    column->addStretch(1);
    symbol_ = new BelorSymbolView(QStringLiteral("square.on.square"), 24, this);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    title_ = new PanelTextBlock({}, subdued, this);
    title_->setAlignment(Qt::AlignHCenter);
    column->addWidget(title_);
    detail_ = new PanelTextBlock({}, subdued, this);
    detail_->setAlignment(Qt::AlignHCenter);
    column->addWidget(detail_);
    column->addStretch(1);
    belorFollowAppearance(this,
                          [this] { symbol_->setColor(belorWithOpacity(BelorColors::textSubdued().resolved(), 0.5)); });
    // Last, since setState() writes through symbol_, title_ and detail_, which hold no valid
    // pointer before the lines above.
    setState(state);
}

void PanelEmptyView::setState(const PanelEmptyState& state) {
    state_ = state;
    const QFont titleFont = BelorFont::system(12, QFont::Medium);
    const QFont detailFont = BelorFont::system(11);
    const QFont mono = BelorFont::systemMono(11);
    if (state.kind == PanelEmptyState::Kind::noResults) {
        symbol_->setName(QStringLiteral("magnifyingglass"));
        title_->setRuns({{QStringLiteral("No clips match “") + state.searched + QStringLiteral("”"), titleFont}});
        // A new run starts at each font change, with the filter examples in mono; the spaces
        // around them belong to the plain runs.
        detail_->setRuns({{QStringLiteral("Try fewer letters, or filter with "), detailFont},
                          {QStringLiteral("is:image"), mono},
                          {QStringLiteral(" or "), detailFont},
                          {QStringLiteral("@Slack"), mono},
                          {QStringLiteral("."), detailFont}});
    } else {
        // Each kind other than noResults ends up here, and `searched` is not used.
        symbol_->setName(QStringLiteral("square.on.square"));
        title_->setRuns({{QStringLiteral("Nothing gathered yet"), titleFont}});
        detail_->setRuns({{QStringLiteral("Copy something. It will wait here."), detailFont}});
    }
    // Only after both blocks have their new runs, or the name would describe the previous state.
    setAccessibleName(titleText() + QStringLiteral(", ") + detailText());
}

QString PanelEmptyView::symbolName() const {
    return symbol_->name();
}

QString PanelEmptyView::titleText() const {
    return title_->text();
}

QString PanelEmptyView::detailText() const {
    return detail_->text();
}

} // namespace vimo
