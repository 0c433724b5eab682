#pragma once

#include "BelorUpdater/Views/UpdatePreferencesViewModel.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vimo {

// The update preferences form: "Check for updates automatically", "Last checked" and "Check Now" in one group.
// Widgets keep what they were last given, so the form reads its model again whenever it is shown, after the
// switch is flipped (it then shows what was really stored) and after a check.
class UpdatePreferencesView final : public QWidget {
    Q_OBJECT
public:
    explicit UpdatePreferencesView(std::unique_ptr<UpdatePreferencesViewModel> viewModel, QWidget* parent = nullptr);
    ~UpdatePreferencesView() override;

    UpdatePreferencesViewModel& viewModel() const { return *viewModel_; }
    // Reads the switch and the last check from the model again.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<UpdatePreferencesViewModel> viewModel_;
    QCheckBox* toggle_ = nullptr;
    QLabel* lastChecked_ = nullptr;
    QPushButton* checkNow_ = nullptr;
};

} // namespace vimo
