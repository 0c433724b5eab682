#pragma once

#include "BelorDesign/Components/BelorShortcutRecorderModel.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;

namespace vimo {

class BelorIconButton;
class BelorSymbolView;
class BelorShortcutRecorder;

// The focusable area over the keycaps: it takes the keyboard while recording, including the keys that would
// otherwise fire application shortcuts.
class BelorShortcutCaptureView final : public QWidget {
    Q_OBJECT
public:
    explicit BelorShortcutCaptureView(BelorShortcutRecorderModel* model, QWidget* parent = nullptr);
    void setModel(BelorShortcutRecorderModel* model) { model_ = model; }

    // The virtual key code of a key event: its native keysym when the platform gives one, else its Qt key.
    static std::optional<quint16> keyCode(const QKeyEvent* event);

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    bool handleKey(QKeyEvent* e);
    void handleModifierKey(QKeyEvent* e, bool pressed);

    QPointer<BelorShortcutRecorderModel> model_;
};

// The control with which the user records a global shortcut. The value is the shortcut (or none) with
// shortcutChanged for the user's committed edits; setShortcut from outside changes only what is shown.
class BelorShortcutRecorder final : public QWidget {
    Q_OBJECT
public:
    BelorShortcutRecorder(const QString& title, std::optional<BelorShortcut> shortcut,
                          std::optional<BelorShortcut> defaultShortcut, BelorShortcutValidator::UsedBy usedBy = {},
                          std::function<void(bool)> onRecordingChange = {}, QWidget* parent = nullptr);
    ~BelorShortcutRecorder() override;

    std::optional<BelorShortcut> shortcut() const { return model_->shortcut(); }
    void setShortcut(std::optional<BelorShortcut> shortcut) { model_->setShortcut(shortcut); }
    BelorShortcutRecorderModel* model() const { return model_; }
    BelorShortcutCaptureView* captureView() const { return capture_; }

    // The border colour the field draws now.
    QColor borderColor() const;
    qreal borderWidth() const;
    QString noteText() const;
    QString noteSymbol() const;

signals:
    void shortcutChanged();

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void refresh();

    BelorShortcutRecorderModel* model_;
    std::function<void(bool)> onRecordingChange_;
    QString title_;
    QWidget* field_;
    BelorShortcutCaptureView* capture_;
    QHBoxLayout* keycapRow_;
    QList<class BelorKeycap*> keycaps_;
    QLabel* placeholder_;
    BelorIconButton* clear_;
    QWidget* reset_;
    QLabel* resetLabel_;
    BelorSymbolView* resetSymbol_;
    QWidget* note_;
    BelorSymbolView* noteSymbol_;
    QLabel* noteLabel_;
};

} // namespace vimo
