#pragma once

#include "BelorUpdater/Views/FirstRunConsentViewModel.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace vimo {

// The consent sheet: a title, a body that wraps over as many lines as it needs, and the buttons "No" (Escape)
// and "Yes, Automatically" (Return). Either answer is stored before the host hears it through onComplete. Closing
// the window answers "No", as Escape does.
class FirstRunConsentSheet final : public QDialog {
    Q_OBJECT
public:
    FirstRunConsentSheet(std::unique_ptr<FirstRunConsentViewModel> viewModel, std::function<void(bool)> onComplete,
                         QWidget* parent = nullptr);
    ~FirstRunConsentSheet() override;

    FirstRunConsentViewModel& viewModel() const { return *viewModel_; }

    // "Yes, Automatically" and "No"; Return and Escape arrive here too.
    void accept() override;
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void choose(bool allowAutomaticChecks);
    void applyStyle();
    void fitHeightToText();

    std::unique_ptr<FirstRunConsentViewModel> viewModel_;
    std::function<void(bool)> onComplete_;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    QPushButton* decline_ = nullptr;
    QPushButton* accept_ = nullptr;
    bool answered_ = false;
    bool styling_ = false;
};

} // namespace vimo
