#pragma once

#include "BelorDesign/Components/BelorShortcut.h"
#include "BelorDesign/Components/BelorShortcutProblem.h"
#include "BelorDesign/Components/BelorShortcutValidator.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

namespace vimo {

// The state machine behind the shortcut recorder: idle or recording, with the held keys and the last problem as
// part of recording. The owner hears of committed changes through onChange and of the start and end of recording
// through onRecordingChange; a change that ends recording always reports the end first.
class BelorShortcutRecorderModel final : public QObject {
    Q_OBJECT
public:
    using OnChange = std::function<void(std::optional<BelorShortcut>)>;
    using OnRecordingChange = std::function<void(bool)>;

    BelorShortcutRecorderModel(std::optional<BelorShortcut> shortcut, std::optional<BelorShortcut> defaultShortcut,
                               BelorShortcutValidator::KeyLabel keyLabel, BelorShortcutValidator::UsedBy usedBy,
                               QObject* parent = nullptr);
    BelorShortcutRecorderModel(std::optional<BelorShortcut> shortcut, std::optional<BelorShortcut> defaultShortcut,
                               BelorShortcutValidator::UsedBy usedBy, QObject* parent = nullptr);

    std::optional<BelorShortcut> shortcut() const { return shortcut_; }
    // An assignment from outside: updates the value only, no callback.
    void setShortcut(std::optional<BelorShortcut> shortcut);
    bool isRecording() const { return isRecording_; }
    QStringList pressed() const { return pressed_; }
    std::optional<BelorShortcutProblem> problem() const { return problem_; }
    std::optional<BelorShortcut> defaultShortcut() const { return defaultShortcut_; }

    OnChange onChange = [](std::optional<BelorShortcut>) {};
    OnRecordingChange onRecordingChange = [](bool) {};

    void startRecording();
    // True when the key was consumed.
    bool keyDown(quint16 keyCode, BelorShortcut::Modifiers modifiers);
    void modifiersChanged(BelorShortcut::Modifiers modifiers);
    void cancel();
    void clear();
    void resetToDefault();

    QStringList keycaps() const;
    std::optional<QString> placeholder() const;
    bool showsClear() const;
    bool showsReset() const;
    std::optional<QString> resetTitle() const;
    std::optional<QString> hint() const;
    QString accessibilityValue() const;

signals:
    // Emitted after any published value (shortcut, recording, pressed keys, problem) changed.
    void stateChanged();

private:
    void endRecording();
    void set(std::optional<BelorShortcut> value);
    void setPressed(QStringList pressed);
    void setProblem(std::optional<BelorShortcutProblem> problem);

    std::optional<BelorShortcut> shortcut_;
    bool isRecording_ = false;
    QStringList pressed_;
    std::optional<BelorShortcutProblem> problem_;
    BelorShortcut::Modifiers rejectedModifiers_; // those of the combination the problem is about
    std::optional<BelorShortcut> defaultShortcut_;
    BelorShortcutValidator::KeyLabel keyLabel_;
    BelorShortcutValidator::UsedBy usedBy_;
};

} // namespace vimo
