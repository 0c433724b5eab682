#pragma once

#include "Views/Settings/Logic/AdvancedSettingsModel.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QTimer;

namespace vimo {

class BelorStatusLabel;
class ChoicePickerBase;
class SettingsConfirmationPresenter;

// The Advanced pane: the two permissions, the running sharing tools, how the clipboard is watched, and the reset
// of every setting behind its sheet. While the pane is shown its ticker reads the three states again every two
// seconds (the sharing tools off the GUI thread); hidden or gone, it probes nothing.
class AdvancedSettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 2000;

    explicit AdvancedSettingsView(AdvancedSettingsModel& model, QWidget* parent = nullptr);
    ~AdvancedSettingsView() override;

    QTimer& ticker() const { return *ticker_; }
    SettingsConfirmationPresenter& confirmation() const { return *confirmation_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A status label in `slot`, replaced only when what it says changes.
    struct StatusSlot {
        QHBoxLayout* row = nullptr;
        BelorStatusLabel* label = nullptr;
        QString objectName;
    };
    void showStatus(StatusSlot& slot, const QString& text, BelorStatusTone tone, const QString& symbol);
    void refresh();

    AdvancedSettingsModel& model_;
    StatusSlot accessibility_;
    StatusSlot pasteboard_;
    StatusSlot kvm_;
    QLabel* systemSettingsNote_;
    ChoicePickerBase* polling_;
    ChoicePickerBase* echoWindow_;
    QTimer* ticker_;
    SettingsConfirmationPresenter* confirmation_;
};

} // namespace vimo
