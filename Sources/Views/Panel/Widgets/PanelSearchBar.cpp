/*
 * Builds the bar that shows the view model's query and app filter, and sends typing back to it. A
 * user edit goes from the field to the view model, whose change signals run refresh(), which
 * writes the state into the field, chip and overlay. The overlay is a second move region laid over
 * the whole bar, present only while the query is empty.
 */
#include "Views/Panel/Widgets/PanelSearchBar.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Panel/Logic/PanelViewModel.h"
#include "Views/Panel/Widgets/PanelMoveRegion.h"
#include "Views/Panel/Widgets/PanelSearchField.h"
#include "Views/Shared/VimoColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace vimo {

PanelSearchBar::PanelSearchBar(PanelViewModel& viewModel, QWidget* parent)
    : PanelMoveRegion(parent), viewModel_(viewModel) {
    setObjectName(QStringLiteral("panel.searchBar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kHorizontalPadding, 0, kHorizontalPadding, 0);
    row->setSpacing(kSpacing);

    magnifier_ = new BelorSymbolView(QStringLiteral("magnifyingglass"), 13, this);
    row->addWidget(magnifier_, 0, Qt::AlignVCenter);

    chip_ = new QLabel(this);
    chip_->setObjectName(QStringLiteral("panel.search.chip"));
    chip_->setTextFormat(Qt::PlainText); // an application's name is shown as it is, never as markup
    chip_->setFont(BelorFont::system(12, QFont::Medium));
    chip_->setContentsMargins(0, 0, 0, 0);
    chip_->hide();
    row->addWidget(chip_, 0, Qt::AlignVCenter);

    field_ = new PanelSearchField(QStringLiteral("Search clips\u2026"), this);
    // The only stretching item, so the field takes the width left over. A hidden chip takes no
    // room in the layout, and the field then widens into its place.
    row->addWidget(field_, 1, Qt::AlignVCenter);

    // Kept out of the layout because it has to cover the other children; resizeEvent() sizes it
    // instead.
    overlay_ = new PanelMoveRegion(this);
    overlay_->setObjectName(QStringLiteral("panel.search.drag"));

    belorFollowAppearance(this, [this] {
        magnifier_->setColor(BelorColors::textSubdued().resolved());
        const QColor accent = VimoColors::accent().resolved();
        const QColor tint = VimoColors::accentTint().resolved();
        // The style sheet holds literal colours, so it must be rebuilt when the appearance
        // changes. HexArgb keeps the alpha: black at alpha 64 becomes #40000000, where the default
        // name format would give an opaque #000000.
        chip_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; "
                                            "padding: 1px 6px; }")
                                 .arg(accent.name(QColor::HexArgb), tint.name(QColor::HexArgb)));
        update();
    });

    // textEdited reports only the user's edits, not setText(), so text set by the program does not
    // return as a new query.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { viewModel_.setQuery(text); });
    connect(&viewModel_, &PanelViewModel::queryChanged, this, &PanelSearchBar::refresh);
    connect(&viewModel_, &PanelViewModel::appChipChanged, this, &PanelSearchBar::refresh);
    // Fills in the initial state; it uses the field, chip and overlay, so it must follow their
    // creation.
    refresh();
}

void PanelSearchBar::refresh() {
    field_->setBoundText(viewModel_.query());
    if (const std::optional<QString>& name = viewModel_.appChip()) {
        chip_->setText(QStringLiteral("@") + *name);
        chip_->setAccessibleName(QStringLiteral("Filter: app ") + *name);
        chip_->show();
    } else {
        chip_->hide();
        chip_->clear();
        chip_->setAccessibleName(QString());
    }
    // Once the text holds a character, clicks reach the field, to place the caret or select.
    overlay_->setVisible(viewModel_.query().isEmpty());
    overlay_->raise();
}

void PanelSearchBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
}

void PanelSearchBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Half a pixel at 1x: drawn as a pixel row at half coverage rather than rounded away.
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), BelorColors::separator().resolved());
}

} // namespace vimo
