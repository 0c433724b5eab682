/*
 * Lays out a symbol and a text in one row, for a status line and for a group heading. Both
 * constructors build the row once, use the text as the accessible name and leave the colouring to
 * a callback given to belorFollowAppearance. The status getters read text and symbol name back
 * from the child widgets, so there is no second copy to keep in step.
 */
#include "BelorDesign/Views/BelorStatusLabel.h"

#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vimo {

BelorStatusLabel::BelorStatusLabel(const QString& text, BelorStatusTone tone, std::optional<QString> systemImage,
                                   QWidget* parent)
    : QWidget(parent), tone_(tone) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    // A given name wins, even an empty one; the tone's own symbol is used only for nullopt.
    symbol_ = new BelorSymbolView(systemImage.value_or(BelorTone::defaultSystemImage(tone)), 12, this);
    label_ = belorPlainLabel(text, BelorFont::system(12), this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addStretch(0);
    setAccessibleName(text);
    belorFollowAppearance(this, [this] {
        const QColor c = color();
        symbol_->setColor(c);
        belorSetTextColor(label_, c);
    });
}

QString BelorStatusLabel::text() const {
    return label_->text();
}
QString BelorStatusLabel::symbolName() const {
    return symbol_->name();
}
QColor BelorStatusLabel::color() const {
    return BelorTone::color(tone_).resolved();
}

BelorSectionHeader::BelorSectionHeader(const QString& title, std::optional<QString> icon, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    BelorSymbolView* symbol = nullptr;
    if (icon) {
        symbol = new BelorSymbolView(*icon, 11, this);
        row->addWidget(symbol, 0, Qt::AlignVCenter);
    }
    auto* label = belorPlainLabel(title, BelorFont::callout(), this);
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    belorSetAccessibleRole(this, QAccessible::Heading);
    setAccessibleName(title);
    // Captures the children themselves because the header keeps no members for them. symbol stays
    // null when no icon was given, hence the check.
    belorFollowAppearance(this, [symbol, label] {
        const QColor c = BelorColors::textSecondary().resolved();
        if (symbol)
            symbol->setColor(c);
        belorSetTextColor(label, c);
    });
}

} // namespace vimo
