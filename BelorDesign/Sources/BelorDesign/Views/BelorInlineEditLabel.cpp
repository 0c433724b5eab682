/*
 * A label and a text field take turns in one layout. beginEdit hides the display row and creates a
 * field, and the field's committed or cancelled signal leads to commitEdit or cancelEdit, which
 * remove it and show the row again. editor_ doubles as the editing flag: it is non-null exactly
 * while a field is active, and each of these methods checks it first.
 */
#include "BelorDesign/Views/BelorInlineEditLabel.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Views/BelorIconButton.h"
#include "BelorDesign/Views/BelorTextField.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vimo {

namespace {
// Strips only spaces and tabs, so other white space such as a line break stays. A string of blanks
// moves b up to e, the second loop then stops at once, and the result is empty.
QString trimSpacesAndTabs(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.mid(b, e - b);
}
} // namespace

BelorInlineEditLabel::BelorInlineEditLabel(const QString& text, const QFont& font, PencilVisibility pencil,
                                           QWidget* parent)
    : QWidget(parent), text_(text), font_(font), visibility_(pencil) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    display_ = new QWidget(this);
    display_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* row = new QHBoxLayout(display_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    label_ = belorPlainLabel(text, font, display_);
    // The label lets the mouse through, so a double click on the text reaches the row behind it
    // and, unhandled there, this widget.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    pencil_ = new BelorIconButton(
        QStringLiteral("pencil"), 11, [] { return BelorColors::hierarchicalSecondary(); }, QSize(22, 22),
        BelorIconButton::Look::plain, display_);
    pencil_->setObjectName(QStringLiteral("inline-edit-pencil"));
    connect(pencil_, &QAbstractButton::clicked, this, &BelorInlineEditLabel::beginEdit);
    row->addWidget(pencil_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    outer->addWidget(display_);
    updatePencil();
    belorFollowAppearance(this, [this] { belorSetTextColor(label_, BelorColors::text().resolved()); });
}

void BelorInlineEditLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    label_->setText(text);
    // The pencil's accessible name contains the text, so it has to be refreshed along with the
    // label.
    updatePencil();
    emit textChanged(text);
}

void BelorInlineEditLabel::setHovering(bool hovering) {
    hovering_ = hovering;
    updatePencil();
}

void BelorInlineEditLabel::updatePencil() {
    pencil_->setVisible(visibility_ == PencilVisibility::always || hovering_);
    pencil_->setAccessibleName(QStringLiteral("Rename ") + text_);
}

void BelorInlineEditLabel::mouseDoubleClickEvent(QMouseEvent*) {
    if (!editor_)
        beginEdit();
}

void BelorInlineEditLabel::beginEdit() {
    // The pencil and outside callers can both get here, and a second field would orphan the first.
    if (editor_)
        return;
    BelorTextField::Options options;
    options.font = font_;
    options.bordered = true;
    options.autoFocus = true;
    editor_ = new BelorTextField(QStringLiteral("Name"), text_, options, this);
    editor_->setMinimumWidth(60);
    connect(editor_, &BelorTextField::committed, this, &BelorInlineEditLabel::commitEdit);
    connect(editor_, &BelorTextField::cancelled, this, &BelorInlineEditLabel::cancelEdit);
    display_->hide();
    layout()->addWidget(editor_);
    editor_->show();
}

void BelorInlineEditLabel::commitEdit() {
    if (!editor_)
        return;
    // An unchanged name emits no textChanged, but committed still follows. When textChanged is
    // emitted, editor_ is still set, so isEditing() is true for its listeners and false for those
    // of committed.
    const QString name = trimSpacesAndTabs(editor_->value());
    if (!name.isEmpty())
        setText(name);
    // This runs inside a signal of the field, so deleting it directly would destroy the sender in
    // mid-emit. Clearing editor_ right away makes any later signal from the old field stop at the
    // check above.
    editor_->deleteLater();
    editor_ = nullptr;
    display_->show();
    emit committed();
}

void BelorInlineEditLabel::cancelEdit() {
    if (!editor_)
        return;
    // The typed text is dropped and text_ was never touched, so the old name simply reappears.
    editor_->deleteLater();
    editor_ = nullptr;
    display_->show();
}

} // namespace vimo
