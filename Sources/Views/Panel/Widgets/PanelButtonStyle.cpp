/*
 * Draws and measures push buttons as small rounded boxes and leaves every other control to the
 * proxied style. apply() gives a button the font, the shared style and a fixed size policy; Qt
 * then calls sizeFromContents for the size and drawControl for the painting. Both read the
 * widget's own font, so the measured title matches the drawn one.
 */
#include "Views/Panel/Widgets/PanelButtonStyle.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionButton>
#include <cmath>

namespace vimo {

PanelButtonStyle::PanelButtonStyle() = default;

PanelButtonStyle* PanelButtonStyle::shared() {
    // Never destroyed: a button that outlives the application object must not reach a deleted style.
    static PanelButtonStyle* style = new PanelButtonStyle;
    return style;
}

// setStyle does not take ownership, which is what lets many buttons point at one style object. The
// fixed policy holds a button at the size that sizeFromContents gives.
void PanelButtonStyle::apply(QAbstractButton* button) {
    button->setFont(BelorFont::system(12));
    button->setStyle(shared());
    button->setFocusPolicy(Qt::NoFocus); // the search field keeps the keyboard
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PanelButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The opacity applies to all that is drawn after it, shadow and title included, until
    // restore() puts the painter back.
    if (button->state & State_Sunken)
        painter->setOpacity(kPressedOpacity);
    // The shape sits a point above the bottom so that its one-point shadow shows below it.
    const QRectF shape = QRectF(button->rect).adjusted(0, 0, 0, -1);
    // The shadow is the same shape moved down by one, painted first so that only its lowest edge
    // stays visible. It uses the extra row that sizeFromContents adds to kHeight.
    belorFillRoundedRect(*painter, shape.translated(0, 1), 6, QColor(0, 0, 0, 20));
    belorFillRoundedRect(*painter, shape, 6, BelorColors::controlBackground());
    belorStrokeRoundedRect(*painter, shape, 6, BelorColors::border().resolved(), 0.5);
    painter->setFont(widget ? widget->font() : BelorFont::system(12));
    painter->setPen(BelorColors::text().resolved());
    painter->drawText(shape, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextHideMnemonic, button->text);
    painter->restore();
}

QSize PanelButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                         const QWidget* widget) const {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (type != CT_PushButton || !button)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const QFont font = widget ? widget->font() : BelorFont::system(12);
    const qreal text = QFontMetricsF(font).horizontalAdvance(button->text);
    // The size passed in is not used. A title 50.2 wide is rounded up to 51 so that it is not cut,
    // which gives a button of 71 by 23.
    return {int(std::ceil(text)) + 2 * kPadding, kHeight + 1};
}

} // namespace vimo
