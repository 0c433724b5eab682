#pragma once

#include "Views/Settings/Logic/HistorySettingsModel.h"

#include <QWidget>

class QLabel;

namespace vimo {

class BelorDestructiveButton;
class BelorSlider;
class BelorToggle;
class ChoicePickerBase;
class SettingsConfirmationPresenter;
class SettingsMeterBar;

// The History pane: how many clips, how old and how much storage the history keeps, how images are treated, what
// the history uses now, and Clear History behind its sheet. Controls write only what the user changes. The Clear
// button waits while a clear runs; a clear that failed leaves a red line under it.
class HistorySettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit HistorySettingsView(HistorySettingsModel& model, QWidget* parent = nullptr);
    ~HistorySettingsView() override;

    SettingsConfirmationPresenter& confirmation() const { return *confirmation_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    HistorySettingsModel& model_;
    ChoicePickerBase* keepUpTo_;
    ChoicePickerBase* retention_;
    BelorSlider* storageLimit_;
    ChoicePickerBase* shrinkImages_;
    BelorToggle* findText_;
    QLabel* usageTitle_;
    QLabel* usageSummary_;
    SettingsMeterBar* meter_;
    BelorDestructiveButton* clear_;
    QLabel* clearError_;
    SettingsConfirmationPresenter* confirmation_;
};

} // namespace vimo
