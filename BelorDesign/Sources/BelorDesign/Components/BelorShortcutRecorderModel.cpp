/*
 * Records a shortcut from key events: startRecording opens a session, modifiersChanged shows the
 * held modifiers, and keyDown either commits a combination, rejects it with a problem or ends the
 * session. The private setters emit stateChanged only on a real change, and the query methods
 * derive the display text from the same state. A problem exists only while recording, because both
 * the start and the end of a session clear it.
 */
#include "BelorDesign/Components/BelorShortcutRecorderModel.h"

#include "BelorDesign/Components/BelorKeyLabels.h"

namespace vimo {

namespace {
constexpr quint16 kTab = 48, kDelete = 51, kForwardDelete = 117, kEscape = 53;
}

// An empty keyLabel is replaced here, so the other methods call keyLabel_ without a check. usedBy
// may stay empty; the validator tests it before calling.
BelorShortcutRecorderModel::BelorShortcutRecorderModel(std::optional<BelorShortcut> shortcut,
                                                       std::optional<BelorShortcut> defaultShortcut,
                                                       BelorShortcutValidator::KeyLabel keyLabel,
                                                       BelorShortcutValidator::UsedBy usedBy, QObject* parent)
    : QObject(parent), shortcut_(shortcut), defaultShortcut_(defaultShortcut),
      keyLabel_(keyLabel ? std::move(keyLabel) : BelorShortcutValidator::KeyLabel(&BelorKeyLabels::label)),
      usedBy_(std::move(usedBy)) {}

BelorShortcutRecorderModel::BelorShortcutRecorderModel(std::optional<BelorShortcut> shortcut,
                                                       std::optional<BelorShortcut> defaultShortcut,
                                                       BelorShortcutValidator::UsedBy usedBy, QObject* parent)
    : BelorShortcutRecorderModel(shortcut, defaultShortcut, {}, std::move(usedBy), parent) {}

// Leaves a running recording alone; keycaps() shows the new value once that has ended.
void BelorShortcutRecorderModel::setShortcut(std::optional<BelorShortcut> shortcut) {
    if (shortcut_ == shortcut)
        return;
    shortcut_ = shortcut;
    emit stateChanged();
}

void BelorShortcutRecorderModel::setPressed(QStringList pressed) {
    if (pressed_ == pressed)
        return;
    pressed_ = std::move(pressed);
    emit stateChanged();
}

void BelorShortcutRecorderModel::setProblem(std::optional<BelorShortcutProblem> problem) {
    if (problem_ == problem)
        return;
    problem_ = std::move(problem);
    emit stateChanged();
}

void BelorShortcutRecorderModel::startRecording() {
    if (isRecording_)
        return;
    setPressed({});
    setProblem(std::nullopt);
    isRecording_ = true;
    emit stateChanged();
    // The callbacks are public members that an owner may set to an empty function, and calling one
    // of those would throw, hence the test here and at the other calls.
    if (onRecordingChange)
        onRecordingChange(true);
}

// One call can emit stateChanged up to three times: for the pressed keys, the problem and the
// recording flag. The flag is already false when onRecordingChange runs, but a commit that follows
// has not been made, so shortcut() still returns the old value there.
void BelorShortcutRecorderModel::endRecording() {
    setPressed({});
    setProblem(std::nullopt);
    if (!isRecording_)
        return;
    isRecording_ = false;
    emit stateChanged();
    if (onRecordingChange)
        onRecordingChange(false);
}

// Recording the combination that is already set ends the session without an onChange call.
void BelorShortcutRecorderModel::set(std::optional<BelorShortcut> value) {
    if (value == shortcut_)
        return;
    shortcut_ = value;
    emit stateChanged();
    if (onChange)
        onChange(value);
}

bool BelorShortcutRecorderModel::keyDown(quint16 keyCode, BelorShortcut::Modifiers modifiers) {
    if (!isRecording_)
        return false;
    // These keys have their special meaning only when pressed alone. Shift with Tab goes on to the
    // validator, which asks for a modifier.
    if (modifiers.isEmpty()) {
        switch (keyCode) {
        case kTab:
            endRecording();
            // Reported as not consumed, so that the caller can let Tab do its usual work.
            return false;
        case kDelete:
        case kForwardDelete:
            endRecording();
            set(std::nullopt);
            return true;
        case kEscape:
            endRecording();
            return true;
        default:
            break;
        }
    }
    const BelorShortcut candidate{keyCode, modifiers};
    if (auto found = BelorShortcutValidator::problem(candidate, keyLabel_, usedBy_)) {
        // Kept for modifiersChanged, which decides by it how long the message stays.
        rejectedModifiers_ = modifiers;
        setProblem(found);
        // Recording goes on after a rejection, with the refused combination shown beside its
        // message.
        setPressed(modifiers.keycaps() << keyLabel_(keyCode));
        return true;
    }
    endRecording();
    set(candidate);
    return true;
}

void BelorShortcutRecorderModel::modifiersChanged(BelorShortcut::Modifiers modifiers) {
    if (!isRecording_)
        return;
    // Letting go of the rejected combination's modifiers one at a time still leaves some held: its message stays
    // until a modifier it did not have is pressed.
    if (problem_ && modifiers.isSubset(rejectedModifiers_))
        return;
    if (!modifiers.isEmpty()) {
        setProblem(std::nullopt);
        setPressed(modifiers.keycaps());
    } else if (!problem_) {
        setPressed({});
    }
}

void BelorShortcutRecorderModel::cancel() {
    endRecording();
}

void BelorShortcutRecorderModel::clear() {
    endRecording();
    set(std::nullopt);
}

// Without a default this does nothing, and a running recording continues.
void BelorShortcutRecorderModel::resetToDefault() {
    if (!defaultShortcut_)
        return;
    endRecording();
    set(defaultShortcut_);
}

// While recording, only the pressed keys are returned, even when there are none, so the old
// shortcut is hidden until the session ends.
QStringList BelorShortcutRecorderModel::keycaps() const {
    if (isRecording_)
        return pressed_;
    if (shortcut_)
        return shortcut_->modifiers.keycaps() << keyLabel_(shortcut_->keyCode);
    return {};
}

std::optional<QString> BelorShortcutRecorderModel::placeholder() const {
    if (isRecording_)
        return QStringLiteral("Type shortcut");
    if (!shortcut_)
        return QStringLiteral("Record shortcut");
    return std::nullopt;
}

bool BelorShortcutRecorderModel::showsClear() const {
    return !isRecording_ && shortcut_.has_value();
}

// Also true after the shortcut was cleared, since an empty optional differs from any default.
bool BelorShortcutRecorderModel::showsReset() const {
    return !isRecording_ && defaultShortcut_.has_value() && shortcut_ != defaultShortcut_;
}

std::optional<QString> BelorShortcutRecorderModel::resetTitle() const {
    if (!defaultShortcut_)
        return std::nullopt;
    return QStringLiteral("Reset to ") + defaultShortcut_->modifiers.keycaps().join(QString()) +
           keyLabel_(defaultShortcut_->keyCode);
}

std::optional<QString> BelorShortcutRecorderModel::hint() const {
    if (isRecording_ && !problem_)
        return QStringLiteral("Esc to cancel \u00B7 Delete to clear");
    return std::nullopt;
}

QString BelorShortcutRecorderModel::accessibilityValue() const {
    // Tested before the recording state, because a problem occurs only during recording and would
    // otherwise never be read out.
    if (problem_)
        return problem_->message();
    if (isRecording_)
        return QStringLiteral("Recording. Type a shortcut");
    if (!shortcut_)
        return QStringLiteral("No shortcut");
    return shortcut_->spokenDescription();
}

} // namespace vimo
