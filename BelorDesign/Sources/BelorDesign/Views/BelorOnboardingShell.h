#pragma once

#include "BelorDesign/Components/BelorOnboardingState.h"

#include <QWidget>
#include <functional>

class QPushButton;
class QVBoxLayout;

namespace vimo {

// The body of a multi-step first-run window, 540 by 500: one step's content at a time, and under a divider Back,
// one dot per step and Continue (Get Started on the last step). Get Started runs onComplete and then closes the
// window this shell is in, never another one.
class BelorOnboardingShell final : public QWidget {
    Q_OBJECT
public:
    using Content = std::function<QWidget*(int step)>;

    BelorOnboardingShell(int totalSteps, std::function<void()> onComplete, Content content, QWidget* parent = nullptr);

    const BelorOnboardingState& state() const { return state_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* forwardButton() const { return forward_; }
    QWidget* content() const { return content_; }

private:
    void showStep(int from);
    void slide(const QPixmap& picture, const QRect& area, bool incoming, bool forwardMove);
    void forward();

    BelorOnboardingState state_;
    std::function<void()> onComplete_;
    Content makeContent_;
    QVBoxLayout* contentSlot_;
    QWidget* content_ = nullptr;
    QWidget* dots_;
    QPushButton* back_;
    QPushButton* forward_;
};

// A prominent (filled accent) push button, the look of the forward and grant buttons.
QPushButton* belorProminentButton(const QString& title, QWidget* parent = nullptr);

} // namespace vimo
