#pragma once

#include "Views/Settings/Logic/SettingsConfirmation.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

namespace vimo {

// One of the sheet's two buttons: the plain one or the destructive one, 70% opaque while pressed.
class SettingsConfirmationButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { cancel, destructive };
    SettingsConfirmationButton(const QString& title, Look look, QWidget* parent = nullptr);
    Look look() const { return look_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look look_;
};

// The sheet's content, 260 wide: the mark, the title, the message, and Cancel beside the confirm button. Neither
// button is a default button, so Return confirms nothing.
class SettingsConfirmationView final : public QWidget {
    Q_OBJECT
public:
    SettingsConfirmationView(const SettingsConfirmation& confirmation, std::function<void()> onCancel,
                             std::function<void()> onConfirm, QWidget* parent = nullptr);
};

// The pending confirmation of a pane and its sheet: a window-modal dialog owned by the pane, so it goes with the
// pane when another section is chosen. Cancel, Escape and closing the sheet clear the confirmation; the confirm
// button clears it first and then hands the confirmation it showed to the pane's action, once.
class SettingsConfirmationPresenter final : public QObject {
    Q_OBJECT
public:
    SettingsConfirmationPresenter(QWidget* pane, std::function<void(const SettingsConfirmation&)> onConfirm);
    ~SettingsConfirmationPresenter() override;

    const std::optional<SettingsConfirmation>& confirmation() const { return confirmation_; }
    // A value shows its sheet (in place of one already shown); none takes the sheet away.
    void setConfirmation(std::optional<SettingsConfirmation> confirmation);
    QDialog* sheet() const { return sheet_; }

private:
    void dismiss();

    QWidget* pane_;
    std::function<void(const SettingsConfirmation&)> onConfirm_;
    std::optional<SettingsConfirmation> confirmation_;
    QPointer<QDialog> sheet_;
};

// The presenter for `pane`, owned by it.
SettingsConfirmationPresenter* settingsConfirmation(QWidget* pane,
                                                    std::function<void(const SettingsConfirmation&)> onConfirm);

} // namespace vimo
