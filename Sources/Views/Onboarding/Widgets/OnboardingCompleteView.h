#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;

namespace vimo {

class HotkeyStoring;

// Step 4: the closing page, with a hint that names the panel shortcut as the registry has it when the page shows.
class OnboardingCompleteView final : public QWidget {
    Q_OBJECT
public:
    // `hasTray` tells whether a tray shows the status icon now.
    OnboardingCompleteView(std::shared_ptr<HotkeyStoring> hotkeys, std::function<bool()> hasTray,
                           QWidget* parent = nullptr);

    QString hint() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refreshHint();

    std::shared_ptr<HotkeyStoring> hotkeys_;
    std::function<bool()> hasTray_;
    QLabel* hint_;
};

} // namespace vimo
