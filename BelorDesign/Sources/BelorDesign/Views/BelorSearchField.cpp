/*
 * Provides two search boxes that pair an editor with a magnifier and a clear button, plus a
 * wrapping note label. In both boxes an edit runs through one handler that shows the clear button
 * for non-empty text and then emits textChanged. They differ in how text set by code is reported:
 * BelorSearchField does it in setText, while BelorSettingsSearchField leaves it to QLineEdit's own
 * signal.
 */
#include "BelorDesign/Views/BelorSearchField.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorIconButton.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorTextField.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace vimo {

BelorSearchField::BelorSearchField(const QString& text, const QString& placeholder, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(4);
    // A function instead of a stored colour, so the opacity is applied to whatever the secondary
    // text colour resolves to at the time of the call. The magnifier and the clear button share
    // it.
    const auto dim = [] { return belorWithOpacity(BelorColors::textSecondary().resolved(), 0.6); };
    auto* magnifier = new BelorSymbolView(QStringLiteral("magnifyingglass"), 11, this);
    row->addWidget(magnifier, 0, Qt::AlignVCenter);
    BelorTextField::Options options;
    options.font = BelorFont::system(13);
    options.bordered = false;
    options.autoFocus = true;
    field_ = new BelorTextField(placeholder, text, options, this);
    row->addWidget(field_, 1, Qt::AlignVCenter);
    clear_ = new BelorIconButton(QStringLiteral("xmark.circle.fill"), 11, dim, QSize(14, 14),
                                 BelorIconButton::Look::plain, this);
    clear_->setAccessibleName(QStringLiteral("Clear"));
    // The connections are made further down, so the starting state has to be set by hand.
    clear_->setVisible(!text.isEmpty());
    row->addWidget(clear_, 0, Qt::AlignVCenter);
    // Goes through setText, so clearing is announced by textChanged like other changes.
    connect(clear_, &QAbstractButton::clicked, this, [this] { setText(QString()); });
    connect(field_, &BelorTextField::valueChanged, this, [this](const QString& t) {
        clear_->setVisible(!t.isEmpty());
        emit textChanged(t);
    });
    belorFollowAppearance(this, [magnifier, dim] { magnifier->setColor(dim()); });
}

QString BelorSearchField::text() const {
    return field_->value();
}

// Equal text returns early, so a listener that passes textChanged back into setText does not loop.
// Null and empty strings compare equal in Qt, so clearing an empty field emits nothing. Otherwise
// the clear button and the signal are handled here, without counting on valueChanged to follow a
// change made by code.
void BelorSearchField::setText(const QString& text) {
    if (text == field_->text())
        return;
    field_->setText(text);
    clear_->setVisible(!text.isEmpty());
    emit textChanged(text);
}

BelorSettingsSearchField::BelorSettingsSearchField(const QString& text, const QString& placeholder, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    magnifier_ = new BelorSymbolView(QStringLiteral("magnifyingglass"), 11, this);
    row->addWidget(magnifier_, 0, Qt::AlignVCenter);
    edit_ = new QLineEdit(text, this);
    edit_->setPlaceholderText(placeholder);
    edit_->setFrame(false);
    edit_->setFont(BelorFont::system(12));
    // The line edit paints no background, so the rounded box drawn in paintEvent shows through
    // behind the text.
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    row->addWidget(edit_, 1, Qt::AlignVCenter);
    clear_ = new BelorIconButton(
        QStringLiteral("xmark.circle.fill"), 11, [] { return BelorColors::hierarchicalSecondary(); }, QSize(14, 14),
        BelorIconButton::Look::plain, this);
    clear_->setAccessibleName(QStringLiteral("Clear search"));
    clear_->setObjectName(QStringLiteral("search-clear"));
    // The initial text was given to the QLineEdit constructor, before the connection below, so the
    // handler has not seen it.
    clear_->setVisible(!text.isEmpty());
    row->addWidget(clear_, 0, Qt::AlignVCenter);
    connect(clear_, &QAbstractButton::clicked, this, [this] { edit_->setText(QString()); });
    // QLineEdit emits textChanged for typing and for setText alike, so this handler also serves
    // the clear button and the public setText.
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        clear_->setVisible(!t.isEmpty());
        emit textChanged(t);
    });
    belorFollowAppearance(this, [this] {
        magnifier_->setColor(BelorColors::hierarchicalSecondary());
        belorSetTextColor(edit_, BelorColors::text().resolved());
    });
}

QString BelorSettingsSearchField::text() const {
    return edit_->text();
}
// Needs no comparison of its own: QLineEdit stays silent when the text is unchanged.
void BelorSettingsSearchField::setText(const QString& text) {
    edit_->setText(text);
}

void BelorSettingsSearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    belorFillRoundedRect(p, rect(), 4, BelorColors::surfaceTertiary().resolved());
}

BelorSettingsNote::BelorSettingsNote(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* label = belorPlainLabel(text, BelorFont::caption(), this);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(label);
    // The height may grow but not fall below the size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    belorFollowAppearance(this, [label] { belorSetTextColor(label, BelorColors::textSubdued().resolved()); });
}

} // namespace vimo
