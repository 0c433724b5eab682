/*
 * Builds two onboarding pages whose content starts out invisible or small and is animated in on
 * the first show. The constructors lay everything out in its starting state, and showEvent starts
 * the animations, with entered_ keeping later shows from replaying them. In the grid, each feature
 * becomes a FeatureCard inside a CardCell: the card paints itself, while the cell applies opacity
 * and offset. The welcome page animates its symbol and its title block separately. Colours are set
 * in belorFollowAppearance callbacks, apart from layout and animation.
 */
#include "BelorDesign/Views/BelorOnboardingFeatureGrid.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Tokens/BelorLegibleContrast.h"
#include "BelorDesign/Tokens/BelorMotion.h"
#include "BelorDesign/Tokens/BelorTint.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vimo {

namespace {
// Knows nothing of the entrance. It has a layout, so its height depends on its width through the
// wrapping subtitle, and CardCell passes that dependency on to the grid.
class FeatureCard final : public QWidget {
public:
    FeatureCard(const BelorOnboardingFeature& f, QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(10);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(8, 12, 8, 12);
        column->setSpacing(8);
        auto* symbol = new BelorSymbolView(f.icon, 20, this);
        auto* title = belorPlainLabel(f.title, BelorFont::system(13, QFont::DemiBold), this);
        auto* subtitle = belorPlainLabel(f.subtitle, BelorFont::caption(), this);
        subtitle->setWordWrap(true);
        subtitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // With a line spacing of 14 the cap is 14 * 2 + 2 = 30 pixels, so a third line would not
        // fit. The font has to be set before this measurement.
        subtitle->setMaximumHeight(QFontMetrics(subtitle->font()).lineSpacing() * 2 + 2); // at most two lines
        column->addWidget(symbol, 0, Qt::AlignHCenter);
        column->addWidget(title, 0, Qt::AlignHCenter);
        column->addWidget(subtitle);
        setAccessibleName(f.title);
        belorFollowAppearance(this, [this, symbol, title, subtitle] {
            symbol->setColor(belorTint(this));
            belorSetTextColor(title, BelorColors::text().resolved());
            belorSetTextColor(subtitle, belorSecondaryForeground(this));
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        belorFillRoundedRect(p, rect(), 8, BelorColors::surfaceSecondary().resolved());
    }
};

// Holds a card and lets it rise 10 points into place without the grid moving. The card is placed by hand, so the
// cell is exactly as tall as its card once in place; while rising, the card's lower edge is still below the cell.
class CardCell final : public QWidget {
public:
    // Takes the card over from its earlier parent, so the card is deleted with the cell. The cell
    // copies the card's size policy because the grid sees only the cell. It starts at opacity 0
    // and, through the initial value of rise_, 10 pixels low, which matches setProgress(0).
    CardCell(QWidget* card, QWidget* parent) : QWidget(parent), card_(card) {
        card_->setParent(this);
        setSizePolicy(card_->sizePolicy());
        opacity_ = new QGraphicsOpacityEffect(this);
        opacity_->setOpacity(0);
        setGraphicsEffect(opacity_);
        place();
    }
    // Maps progress to opacity and offset together: 0 gives opacity 0 and 10 pixels down, 0.5
    // gives half opacity and 5 pixels, 1 gives full opacity and no offset. Only the card moves
    // inside the cell, so the grid layout is not run again for each frame.
    void setProgress(qreal t) {
        opacity_->setOpacity(t);
        rise_ = qRound(10 * (1 - t));
        place();
    }
    // The cell has no layout of its own, so it must forward the size questions to the card.
    // Without the height-for-width pair, the grid could not make room for a wrapped subtitle.
    QSize sizeHint() const override { return card_->sizeHint(); }
    QSize minimumSizeHint() const override { return card_->minimumSizeHint(); }
    bool hasHeightForWidth() const override { return card_->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return card_->heightForWidth(width); }
    QWidget* card_;

protected:
    // Qt posts LayoutRequest to a parent without a layout when a child's size hint changes, so
    // this is how the cell hears of it.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest)
            updateGeometry(); // the card's size changed: the grid asks this cell again
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        place();
    }

private:
    // Keeps the card at the full size of the cell and shifts it down by rise_. As the offset is
    // stored, a resize in the middle of the entrance does not make the card jump.
    void place() { card_->setGeometry(0, rise_, width(), height()); }

    QGraphicsOpacityEffect* opacity_;
    int rise_ = 10;
};
} // namespace

BelorOnboardingFeatureGrid::BelorOnboardingFeatureGrid(const QString& heading, QList<BelorOnboardingFeature> features,
                                                       QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, so the columns adapt to the window, and it scrolls
    // vertically once it is taller than the viewport.
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* page = new QWidget(this);
    page->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 24, 0, 16);
    column->setSpacing(20);
    auto* title = belorPlainLabel(heading, BelorFont::title(), page);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(24, 0, 24, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    // Fills the grid row by row: index 3 goes to row 1, column 1. With an odd number of features
    // the last row has only its left cell.
    for (int i = 0; i < features.size(); ++i) {
        auto* cell = new CardCell(new FeatureCard(features[i], page), page);
        grid->addWidget(cell, i / 2, i % 2);
        // The list holds the cells, not the cards inside them. showEvent casts its entries back to
        // CardCell, so nothing else may be added.
        cards_ << cell;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    // Takes up spare height below the grid, so the rows stay together at the top.
    column->addStretch(1);
    setWidget(page);
    belorFollowAppearance(this, [title] { belorSetTextColor(title, BelorColors::text().resolved()); });
}

void BelorOnboardingFeatureGrid::showEvent(QShowEvent* e) {
    QScrollArea::showEvent(e);
    if (entered_)
        return;
    // Set before the animations start, so hiding and showing the page again leaves the cards as
    // they are.
    entered_ = true;
    BelorAnimation easeOut{350, QEasingCurve(QEasingCurve::OutCubic)};
    for (int i = 0; i < cards_.size(); ++i) {
        auto* cell = static_cast<CardCell*>(cards_[i]);
        // The delay grows with the index: card 0 starts at once and card 3 after 240 ms, ending
        // its 350 ms run at 590 ms. Neighbouring cards therefore overlap in time.
        BelorMotion::animate(
            cell, 0.0, 1.0, easeOut, [cell](const QVariant& v) { cell->setProgress(v.toReal()); }, entranceDelayMs(i));
    }
}

BelorOnboardingWelcomeView::BelorOnboardingWelcomeView(const QString& appName, const QString& icon,
                                                       const QString& subtitle,
                                                       std::optional<QList<QColor>> iconGradient, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(24);
    column->addStretch(1);
    symbol_ = new BelorSymbolView(icon, 64, this);
    // Must equal the start value of the animation in showEvent, or the symbol would jump on the
    // first show.
    symbol_->setScale(0.5);
    column->addWidget(symbol_, 0, Qt::AlignHCenter);
    titleBlock_ = new QWidget(this);
    auto* texts = new QVBoxLayout(titleBlock_);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(8);
    auto* title = belorPlainLabel(QStringLiteral("Welcome to ") + appName, BelorFont::display(), titleBlock_);
    title->setAlignment(Qt::AlignHCenter);
    auto* sub = belorPlainLabel(subtitle, BelorFont::body(), titleBlock_);
    sub->setAlignment(Qt::AlignHCenter);
    sub->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(sub);
    auto* opacity = new QGraphicsOpacityEffect(titleBlock_);
    opacity->setOpacity(0); // hidden until the view has been shown
    // The widget owns the effect from here on. titleOpacity and showEvent fetch it back with an
    // unchecked cast, so it must stay installed and keep this type.
    titleBlock_->setGraphicsEffect(opacity);
    column->addWidget(titleBlock_);
    column->addStretch(1);
    belorFollowAppearance(this, [this, title, sub, iconGradient] {
        // A missing gradient and an empty list both fall back to the accent colour.
        if (iconGradient && !iconGradient->isEmpty()) {
            QLinearGradient g(0, 0, 0, 1);
            const auto& colors = *iconGradient;
            // Spreads the colours evenly: three of them land at 0, 0.5 and 1. A single colour is
            // handled apart, since colors.size() - 1 would divide by zero, and is then repeated at
            // 1.0 to give a solid fill.
            for (int i = 0; i < colors.size(); ++i)
                g.setColorAt(colors.size() == 1 ? 0.0 : qreal(i) / (colors.size() - 1), colors[i]);
            if (colors.size() == 1)
                g.setColorAt(1.0, colors[0]);
            symbol_->setBrush(QBrush(g));
        } else {
            symbol_->setColor(BelorColors::accent());
        }
        belorSetTextColor(title, BelorColors::text().resolved());
        belorSetTextColor(sub, BelorColors::textSecondary().resolved());
    });
}

qreal BelorOnboardingWelcomeView::titleOpacity() const {
    return static_cast<QGraphicsOpacityEffect*>(titleBlock_->graphicsEffect())->opacity();
}

void BelorOnboardingWelcomeView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (entered_)
        return;
    entered_ = true;
    // The value is passed on unclamped, so any overshoot of the spring shows as a symbol briefly
    // larger than full size.
    BelorMotion::animate(symbol_, 0.5, 1.0, BelorAnimation::springBouncy(),
                         [this](const QVariant& v) { symbol_->setScale(v.toReal()); });
    auto* opacity = static_cast<QGraphicsOpacityEffect*>(titleBlock_->graphicsEffect());
    // Waits 300 ms so that the symbol leads, then fades for 400 ms, reaching full opacity 700 ms
    // after the first show.
    BelorMotion::animate(
        titleBlock_, 0.0, 1.0, BelorAnimation{400, QEasingCurve(QEasingCurve::OutCubic)},
        [opacity](const QVariant& v) { opacity->setOpacity(v.toReal()); }, 300);
}

} // namespace vimo
