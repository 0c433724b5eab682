/*
 * Dresses a plain line edit as a transparent, frameless search field, lets a model push text into
 * it through setBoundText(), and keeps composing_ in step with the input method just before
 * QLineEdit handles an input-method or focus-out event.
 */
#include "Views/Panel/Widgets/PanelSearchField.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Shared/VimoColors.h"

#include <QInputMethodEvent>

namespace vimo {

PanelSearchField::PanelSearchField(const QString& placeholder, QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("panel.search"));
    setAccessibleName(QStringLiteral("Search clips"));
    setPlaceholderText(placeholder);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(BelorFont::system(kFontSize));
    // Low hugging: the field takes whatever width the search bar leaves.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    belorFollowAppearance(this, [this] {
        QPalette p = palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, BelorColors::text().resolved());
        p.setColor(QPalette::PlaceholderText, BelorColors::textSubdued().resolved());
        p.setColor(QPalette::Highlight, VimoColors::accent().resolved());
        p.setColor(QPalette::HighlightedText, VimoColors::onAccent().resolved());
        setPalette(p);
    });
}

void PanelSearchField::setBoundText(const QString& text) {
    // Calling setText() with equal text would also clear the undo history.
    if (this->text() != text)
        setText(text);
}

void PanelSearchField::inputMethodEvent(QInputMethodEvent* event) {
    // Set first: the base class may emit textEdited() for committed text, and a listener asking
    // hasMarkedText() then gets the new state. A plain commit has an empty preedit string, which
    // clears the flag.
    composing_ = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

void PanelSearchField::focusOutEvent(QFocusEvent* event) {
    // An input method drops its composition with the focus.
    composing_ = false;
    QLineEdit::focusOutEvent(event);
}

} // namespace vimo
