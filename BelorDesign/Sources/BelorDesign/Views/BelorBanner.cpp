/*
 * Two message widgets are put together here from child labels and symbols, with backgrounds
 * painted by hand: a full-width strip tinted by its tone, and a fixed-size dark card. Each
 * constructor builds its children once, and there is no setter for the text afterwards. The strip
 * recolours its symbol and label in an appearance callback and looks up its background and
 * separator at each paint. The card uses constant colours, so it registers no callback.
 */
#include "BelorDesign/Views/BelorBanner.h"

#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Tokens/BelorMetrics.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vimo {

BelorBanner::BelorBanner(BelorBannerTone tone, std::optional<QString> systemImage, const QString& message,
                         std::optional<QString> buttonTitle, std::function<void()> action, QWidget* parent)
    : QWidget(parent), tone_(tone) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(8);
    // Only a missing symbol falls back to the tone's default; an empty string counts as given and
    // is passed on.
    symbol_ = new BelorSymbolView(systemImage.value_or(BelorTone::defaultSystemImage(tone)), 12, this);
    message_ = belorPlainLabel(message, BelorFont::system(12), this);
    // Wrapping lets a long message make the strip taller instead of wider; the stretch of 1 below
    // gives the label the spare width.
    message_->setWordWrap(true);
    message_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(message_, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    // Both parts are needed because calling an empty std::function throws. Without them button_
    // stays null, so callers of button() must check it.
    if (buttonTitle && action) {
        button_ = new QPushButton(*buttonTitle, this);
        button_->setFont(BelorFont::system(11));
        connect(button_, &QPushButton::clicked, this, [action] { action(); });
        row->addWidget(button_, 0, Qt::AlignVCenter);
    }
    setAccessibleName(message);
    belorFollowAppearance(this, [this] {
        const QColor c = BelorColors::text().resolved();
        symbol_->setColor(c);
        belorSetTextColor(message_, c);
    });
}

QString BelorBanner::symbolName() const {
    return symbol_->name();
}

void BelorBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), BelorTone::background(tone_));
    // A hairline inside the bottom edge: at height 40 it covers 39.5 to 40. It comes after the
    // background fill, which would otherwise hide it.
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), BelorColors::separator().resolved());
}

BelorHUD::BelorHUD(const QString& title, std::optional<QString> caption, std::optional<QString> systemImage,
                   QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QColor foreground = belorRgb8(245, 245, 247);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    if (systemImage) {
        auto* symbol = new BelorSymbolView(*systemImage, 14, this);
        symbol->setColor(foreground);
        row->addWidget(symbol, 0, Qt::AlignVCenter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* titleLabel = belorPlainLabel(title, BelorFont::system(13), this);
    belorSetTextColor(titleLabel, foreground);
    texts->addWidget(titleLabel);
    // Title "Saved" with caption "3 files" is spoken as "Saved, 3 files"; without a caption it is
    // the title alone.
    QString spoken = title;
    if (caption) {
        auto* captionLabel = belorPlainLabel(*caption, BelorFont::caption(), this);
        belorSetTextColor(captionLabel, belorRgb8(185, 185, 190));
        texts->addWidget(captionLabel);
        spoken += QStringLiteral(", ") + *caption;
    }
    row->addLayout(texts);
    // One element for screen readers: title and caption together.
    setAccessibleName(spoken);
    belorSetAccessibleRole(this, QAccessible::StaticText);
    belorShadow(this, BelorShadow::medium());
}

void BelorHUD::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    belorFillRoundedRect(p, rect(), 12, belorRgb8(30, 31, 35, 0.92));
}

} // namespace vimo
