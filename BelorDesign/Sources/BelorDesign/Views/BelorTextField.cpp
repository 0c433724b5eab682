#include "BelorDesign/Views/BelorTextField.h"

#include "BelorDesign/Tokens/BelorFont.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vimo {

BelorTextField::BelorTextField(const QString& placeholder, const QString& value, Options options, QWidget* parent)
    : QLineEdit(parent), options_(std::move(options)) {
    setPlaceholderText(placeholder);
    setFont(options_.font.value_or(BelorFont::system(13)));
    setAlignment(options_.alignment);
    setFrame(options_.bordered);
    if (!options_.bordered) {
        setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    }
    setText(value);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QLineEdit::textEdited, this, &BelorTextField::onTextEdited);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // Return ends the edit as a commit and leaves no control focused.
        clearFocus();
        if (editing_)
            endEdit(false);
    });
}

BelorTextField::BelorTextField(const QString& placeholder, const QString& value, QWidget* parent)
    : BelorTextField(placeholder, value, Options{}, parent) {}

BelorTextField::~BelorTextField() {
    removeMonitor();
}

QString BelorTextField::numericFilter(const QString& text) {
    QString out;
    for (QChar c : text)
        if (c.isNumber() || c == u'.' || c == u'-')
            out += c;
    return out;
}

void BelorTextField::setValue(const QString& value) {
    if (!editing_ && value != text())
        setText(value);
}

void BelorTextField::onTextEdited(const QString& typed) {
    if (filtering_)
        return;
    if (!editing_)
        beginEdit();
    if (options_.numericOnly) {
        const QString kept = numericFilter(typed);
        if (kept != typed) {
            filtering_ = true;
            const int caret = cursorPosition();
            setText(kept);
            setCursorPosition(std::min<int>(int(kept.size()), caret));
            filtering_ = false;
        }
    }
    emit valueChanged(text());
}

void BelorTextField::beginEdit() {
    editing_ = true;
    originalValue_ = text();
    installMonitor();
}

void BelorTextField::endEdit(bool cancel) {
    if (!editing_)
        return;
    editing_ = false;
    removeMonitor();
    if (cancel) {
        if (text() != originalValue_) {
            setText(originalValue_);
            emit valueChanged(originalValue_);
        }
        emit cancelled();
    } else {
        emit valueChanged(text());
        emit committed();
    }
}

void BelorTextField::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (!editing_)
        beginEdit();
}

void BelorTextField::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // A window merely losing activation keeps the edit going, as the field keeps its focus in that window.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    endEdit(cancelling_);
}

void BelorTextField::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Escape always cancels: the value goes back to where the edit began.
        cancelling_ = true;
        if (hasFocus())
            clearFocus();
        endEdit(true);
        cancelling_ = false;
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void BelorTextField::showEvent(QShowEvent* e) {
    QLineEdit::showEvent(e);
    if (!options_.autoFocus || focusRequested_)
        return;
    focusRequested_ = true;
    // On the next turn of the event loop, once the window exists. Qt keeps a focus request made while the window is
    // inactive and applies it when the window becomes active, so no retries are needed.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (QWidget* w = window(); w && w->isVisible() && !w->isActiveWindow())
                w->activateWindow();
            setFocus(Qt::OtherFocusReason);
            selectAll();
        },
        Qt::QueuedConnection);
}

void BelorTextField::installMonitor() {
    if (monitoring_)
        return;
    monitoring_ = true;
    qApp->installEventFilter(this);
}

void BelorTextField::removeMonitor() {
    if (!monitoring_)
        return;
    monitoring_ = false;
    qApp->removeEventFilter(this);
}

bool BelorTextField::eventFilter(QObject* watched, QEvent* e) {
    if (monitoring_ && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        auto* target = qobject_cast<QWidget*>(watched);
        if (target && (me->button() == Qt::LeftButton || me->button() == Qt::RightButton) &&
            target->window() == window() && target != this && !isAncestorOf(target)) {
            // A click elsewhere in the same window ends the edit as a commit; the click still reaches its target.
            const QPoint local = mapFromGlobal(me->globalPosition().toPoint());
            if (!rect().contains(local)) {
                clearFocus();
                endEdit(false);
            }
        }
    }
    return QLineEdit::eventFilter(watched, e);
}

} // namespace vimo
