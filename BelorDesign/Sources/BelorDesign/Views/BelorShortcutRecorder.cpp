/*
 * Lets the user record a shortcut by focusing a field and pressing keys. The capture view turns
 * key events into key codes and modifier sets and hands them to the recorder model, which owns the
 * state. The model reports back through stateChanged, and one refresh function then rewrites the
 * keycaps, placeholder, buttons and note from it, so the widgets hold no state of their own.
 * Losing the focus, being hidden or being destroyed cancels a recording, so that the owner hears
 * that it has ended.
 */
#include "BelorDesign/Views/BelorShortcutRecorder.h"

#include "BelorDesign/Components/KeyCodeTable.h"
#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorFont.h"
#include "BelorDesign/Views/BelorIconButton.h"
#include "BelorDesign/Views/BelorKeycap.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace vimo {

namespace {
// Compared with the codes that keyCode returns; pressed without modifiers on an idle field, these
// keys start a recording.
constexpr quint16 kReturn = 36, kSpace = 49, kKeypadEnter = 76;

// Tells whether a Qt key is itself a modifier, and which one. AltGr counts as option, and Meta and
// both Super keys count as command; other keys give nullopt and are treated as ordinary keys.
std::optional<BelorShortcut::Modifiers> modifierOfKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
        return BelorShortcut::Modifiers::shift();
    case Qt::Key_Control:
        return BelorShortcut::Modifiers::control();
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return BelorShortcut::Modifiers::option();
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return BelorShortcut::Modifiers::command();
    default:
        return std::nullopt;
    }
}

// The field: a rounded surface with a border whose colour follows the recorder's state.
class FieldFrame final : public QWidget {
public:
    FieldFrame(BelorShortcutRecorder* owner, QWidget* parent) : QWidget(parent), owner_(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        belorFillRoundedRect(p, r, 8, BelorColors::surfaceSecondary().resolved());
        belorStrokeRoundedRect(p, r, 8, owner_->borderColor(), owner_->borderWidth());
    }

private:
    BelorShortcutRecorder* owner_;
};

// Acts when the mouse is released inside it, so dragging off before letting go abandons the click.
// Without an onClick a release does nothing.
class ResetButton final : public QWidget {
public:
    std::function<void()> onClick;
    using QWidget::QWidget;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (rect().contains(e->position().toPoint()) && onClick)
            onClick();
    }
};
} // namespace

BelorShortcutCaptureView::BelorShortcutCaptureView(BelorShortcutRecorderModel* model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setFocusPolicy(Qt::StrongFocus);
    // Keys must arrive as plain key events here, not be composed into text by an input method.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    belorSetAccessibleRole(this, QAccessible::Button);
    setWhatsThis(QStringLiteral("Press Return to record a shortcut."));
    setObjectName(QStringLiteral("BelorShortcutCapture"));
}

// Tries the native keysym first and falls back to the Qt key both when the platform gave none (0)
// and when the table has no code for it. The result is nullopt if neither route finds a code.
std::optional<quint16> BelorShortcutCaptureView::keyCode(const QKeyEvent* event) {
    if (event->nativeVirtualKey() != 0) {
        if (auto code = KeyCodeTable::keyCode(event->nativeVirtualKey()))
            return code;
    }
    if (auto sym = KeyCodeTable::keysymFromQtKey(event->key()))
        return KeyCodeTable::keyCode(*sym);
    return std::nullopt;
}

bool BelorShortcutCaptureView::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        // While recording every key is ours: ask Qt not to fire the window's or application's shortcuts.
        if (model_ && model_->isRecording()) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress next, which
            // is where it is recorded.
            e->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        // Tab reaches focus handling before keyPressEvent; the model decides first.
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // If the key is not consumed, as with a plain Tab on an idle field, it goes on to
            // QWidget::event, which moves the focus.
            if (handleKey(k))
                return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(e);
}

// Returns true when the key was consumed. While recording, keys go to the model; while idle, only
// the three starting keys are taken and the rest are left to the window.
bool BelorShortcutCaptureView::handleKey(QKeyEvent* e) {
    if (!model_)
        return false;
    // A modifier alone is never a finished shortcut. The model is told of it so it can follow what
    // is held, and the event counts as consumed only during a recording.
    if (modifierOfKey(e->key())) {
        handleModifierKey(e, true);
        return model_->isRecording();
    }
    const auto code = keyCode(e);
    const auto modifiers = BelorShortcut::Modifiers::fromEventFlags(e->modifiers());
    if (model_->isRecording()) {
        if (!code)
            return true; // a key without a code cannot become a shortcut; keep it from the rest of the window
        // The model has the last word: if it returns false, the key is handled as if no recording
        // were there, so Tab can still move the focus.
        return model_->keyDown(*code, modifiers);
    }
    // Only real modifiers are kept by the mask. Keypad Enter carries the keypad flag, so testing
    // the whole modifier value for zero would wrongly reject it.
    const auto held = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!held && code && (*code == kReturn || *code == kSpace || *code == kKeypadEnter)) {
        model_->startRecording();
        return true;
    }
    return false;
}

// Reports the set of modifiers held after this event. The event's flags may describe the moment
// before it, so the key's own modifier is put in or taken out by hand: pressing Shift with empty
// flags still gives shift, and releasing it with the flag still set gives none.
void BelorShortcutCaptureView::handleModifierKey(QKeyEvent* e, bool pressed) {
    if (!model_)
        return;
    auto m = BelorShortcut::Modifiers::fromEventFlags(e->modifiers());
    if (const auto own = modifierOfKey(e->key()))
        pressed ? m.insert(*own) : m.remove(*own);
    model_->modifiersChanged(m);
}

void BelorShortcutCaptureView::keyPressEvent(QKeyEvent* e) {
    if (handleKey(e))
        e->accept();
    else
        QWidget::keyPressEvent(e);
}

void BelorShortcutCaptureView::keyReleaseEvent(QKeyEvent* e) {
    // Only modifier releases matter, since an ordinary key is recorded on its press.
    if (modifierOfKey(e->key()))
        handleModifierKey(e, false);
    QWidget::keyReleaseEvent(e);
}

void BelorShortcutCaptureView::mousePressEvent(QMouseEvent* e) {
    // The focus is taken before recording starts, so a refresh caused by the start finds it here
    // and does not queue another focus request.
    setFocus(Qt::MouseFocusReason);
    if (model_)
        model_->startRecording();
    e->accept();
}

void BelorShortcutCaptureView::focusOutEvent(QFocusEvent* e) {
    // Losing the focus, or the window ceasing to be active, ends recording.
    if (model_ && model_->isRecording())
        model_->cancel();
    QWidget::focusOutEvent(e);
}

void BelorShortcutCaptureView::paintEvent(QPaintEvent*) {
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    belorStrokeRoundedRect(p, rect(), 4, belorWithOpacity(BelorColors::accent(this), 0.5), 2);
}

// The model is a child object and is created before the widgets, since the capture view is given a
// pointer to it. The callbacks and button handlers capture this and are tied to objects that the
// recorder owns.
BelorShortcutRecorder::BelorShortcutRecorder(const QString& title, std::optional<BelorShortcut> shortcut,
                                             std::optional<BelorShortcut> defaultShortcut,
                                             BelorShortcutValidator::UsedBy usedBy,
                                             std::function<void(bool)> onRecordingChange, QWidget* parent)
    : QWidget(parent), model_(new BelorShortcutRecorderModel(shortcut, defaultShortcut, std::move(usedBy), this)),
      onRecordingChange_(std::move(onRecordingChange)), title_(title) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The signal carries no value; listeners read the new one with shortcut().
    model_->onChange = [this](std::optional<BelorShortcut>) { emit shortcutChanged(); };
    model_->onRecordingChange = [this](bool on) {
        // The callback is optional, and calling an empty std::function would throw.
        if (onRecordingChange_)
            onRecordingChange_(on);
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    column->addLayout(top);
    column->setAlignment(top, Qt::AlignRight);

    auto* reset = new ResetButton(this);
    reset->setObjectName(QStringLiteral("shortcut-reset"));
    reset->setCursor(Qt::PointingHandCursor);
    auto* resetRow = new QHBoxLayout(reset);
    resetRow->setContentsMargins(0, 0, 0, 0);
    resetRow->setSpacing(3);
    resetSymbol_ = new BelorSymbolView(QStringLiteral("arrow.uturn.backward"), 11, reset);
    resetLabel_ = belorPlainLabel(QString(), BelorFont::caption(), reset);
    resetRow->addWidget(resetSymbol_);
    resetRow->addWidget(resetLabel_);
    reset->onClick = [this] { model_->resetToDefault(); };
    belorSetAccessibleRole(reset, QAccessible::Button);
    reset_ = reset;
    top->addWidget(reset_, 0, Qt::AlignVCenter);

    field_ = new FieldFrame(this, this);
    field_->setMinimumHeight(26);
    auto* fieldRow = new QHBoxLayout(field_);
    fieldRow->setContentsMargins(4, 0, 4, 0);
    fieldRow->setSpacing(4);
    capture_ = new BelorShortcutCaptureView(model_, field_);
    capture_->setAccessibleName(title);
    keycapRow_ = new QHBoxLayout(capture_);
    keycapRow_->setContentsMargins(4, 4, 4, 4);
    keycapRow_->setSpacing(4);
    // At most four modifiers and a key: the keycaps are made once and reused, so a state change never creates
    // widgets (it can happen while the window is being torn down).
    for (int i = 0; i < 5; ++i) {
        auto* cap = new BelorKeycap(QString(), capture_);
        // Clicks pass through the keycaps to the capture view beneath, so pressing anywhere on the
        // shown shortcut starts a recording.
        cap->setAttribute(Qt::WA_TransparentForMouseEvents);
        cap->hide();
        keycapRow_->addWidget(cap, 0, Qt::AlignVCenter);
        keycaps_ << cap;
    }
    placeholder_ = belorPlainLabel(QString(), BelorFont::body(), capture_);
    keycapRow_->addWidget(placeholder_, 0, Qt::AlignVCenter);
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    fieldRow->addWidget(capture_, 0, Qt::AlignVCenter);
    clear_ = new BelorIconButton(
        QStringLiteral("xmark.circle.fill"), 12, [] { return BelorColors::textSubdued().resolved(); }, QSize(16, 16),
        BelorIconButton::Look::plain, field_);
    clear_->setToolTip(QStringLiteral("Clear shortcut"));
    clear_->setAccessibleName(QStringLiteral("Clear shortcut"));
    clear_->setObjectName(QStringLiteral("shortcut-clear"));
    connect(clear_, &QAbstractButton::clicked, this, [this] { model_->clear(); });
    fieldRow->addWidget(clear_, 0, Qt::AlignVCenter);
    top->addWidget(field_, 0, Qt::AlignVCenter);

    note_ = new QWidget(this);
    auto* noteRow = new QHBoxLayout(note_);
    noteRow->setContentsMargins(0, 0, 0, 0);
    noteRow->setSpacing(4);
    noteSymbol_ = new BelorSymbolView(QStringLiteral("exclamationmark.circle"), 11, note_);
    noteLabel_ = belorPlainLabel(QString(), BelorFont::caption(), note_);
    noteRow->addWidget(noteSymbol_);
    noteRow->addWidget(noteLabel_);
    column->addWidget(note_, 0, Qt::AlignRight);

    // Connected last because refresh touches nearly all the widgets made above, and they must
    // exist before it can run.
    connect(model_, &BelorShortcutRecorderModel::stateChanged, this, &BelorShortcutRecorder::refresh);
    belorFollowAppearance(this, [this] { refresh(); });
}

// The model and the child widgets are deleted only after this body, and onRecordingChange_ is
// still alive, so the callback and a refresh set off by the cancel can run here.
BelorShortcutRecorder::~BelorShortcutRecorder() {
    // Never leave the owner's hotkey paused: a recorder that goes away while recording ends the recording first.
    model_->cancel();
}

// Hiding a parent also sends a hide event to its visible children, so a recording ends as well
// when the page around the recorder is hidden.
void BelorShortcutRecorder::hideEvent(QHideEvent* e) {
    model_->cancel();
    QWidget::hideEvent(e);
}

// A problem outranks recording: while one is reported the border has the warning or danger colour,
// even during a recording. Only the width then still shows that recording is on.
QColor BelorShortcutRecorder::borderColor() const {
    if (const auto problem = model_->problem())
        return problem->isWarning() ? BelorColors::warningText().resolved() : BelorColors::dangerText().resolved();
    if (model_->isRecording())
        return BelorColors::accent(this);
    return BelorColors::border().resolved();
}

qreal BelorShortcutRecorder::borderWidth() const {
    return model_->isRecording() ? 1.5 : 1.0;
}

// Uses isHidden, which reports an explicit hide, and not isVisible, so the answer is right even
// before the window has been shown.
QString BelorShortcutRecorder::noteText() const {
    return note_->isHidden() ? QString() : noteLabel_->text();
}

QString BelorShortcutRecorder::noteSymbol() const {
    return note_->isHidden() || noteSymbol_->isHidden() ? QString() : noteSymbol_->name();
}

// Rewrites every state-dependent part from the model, so it can run at any time and repeatedly. It
// also sets the colours again, which is why a change of appearance calls it too.
void BelorShortcutRecorder::refresh() {
    const QStringList caps = model_->keycaps();
    for (int i = 0; i < keycaps_.size(); ++i) {
        // QStringList::value gives an empty string past the end. With three caps, keycaps 0 to 2
        // are filled and shown, while 3 and 4 are emptied and hidden.
        keycaps_[i]->setKey(caps.value(i));
        keycaps_[i]->setVisible(i < caps.size());
    }
    const auto placeholder = model_->placeholder();
    placeholder_->setVisible(placeholder.has_value());
    placeholder_->setText(placeholder.value_or(QString()));
    belorSetTextColor(placeholder_, BelorColors::textSubdued().resolved());
    clear_->setVisible(model_->showsClear());

    const auto resetTitle = model_->resetTitle();
    // Needs both the model's consent and a title, so the button never appears without text.
    reset_->setVisible(model_->showsReset() && resetTitle.has_value());
    resetLabel_->setText(resetTitle.value_or(QString()));
    reset_->setAccessibleName(resetTitle.value_or(QString()));
    belorSetTextColor(resetLabel_, BelorColors::accent(this));
    resetSymbol_->setColor(BelorColors::accent(this));

    // The note has room for one message: a problem comes first, with symbol and colour, then a
    // hint without a symbol. With neither, the note is hidden and takes no space.
    if (const auto problem = model_->problem()) {
        const QColor c =
            problem->isWarning() ? BelorColors::warningText().resolved() : BelorColors::dangerText().resolved();
        noteSymbol_->setName(problem->isWarning() ? QStringLiteral("exclamationmark.triangle")
                                                  : QStringLiteral("exclamationmark.circle"));
        noteSymbol_->setColor(c);
        noteSymbol_->show();
        noteLabel_->setText(problem->message());
        belorSetTextColor(noteLabel_, c);
        note_->show();
    } else if (const auto hint = model_->hint()) {
        noteSymbol_->hide();
        noteLabel_->setText(*hint);
        belorSetTextColor(noteLabel_, BelorColors::textSubdued().resolved());
        note_->show();
    } else {
        noteLabel_->clear();
        note_->hide();
    }
    belorSetAccessibleValue(capture_, model_->accessibilityValue());
    capture_->setAccessibleDescription(model_->accessibilityValue());
    field_->update();
    // The size policy is fixed and parts were just shown or hidden, so the widget must take its
    // new size hint.
    adjustSize();

    // Recording started by other means brings the keyboard focus to the field.
    if (model_->isRecording() && !capture_->hasFocus() && isVisible()) {
        // The focus is set from the event loop and not in the middle of this refresh. By then the
        // view may be gone, so the lambda holds a guarded pointer and does nothing if it is null.
        QPointer<BelorShortcutCaptureView> target = capture_;
        QMetaObject::invokeMethod(
            capture_,
            [target] {
                if (target)
                    target->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
}

} // namespace vimo
