#pragma once

#include <QString>

namespace vimo {

// The step counter and bottom-bar state of the onboarding shell.
struct BelorOnboardingState {
    int totalSteps = 0; // negative counts are treated as 0
    int currentStep = 0;

    int stepCount() const { return totalSteps < 0 ? 0 : totalSteps; }
    bool showsBack() const { return currentStep >= 1; }
    // "Get Started" from the last step on (and on step 0 when there are no steps at all).
    bool isLastStep() const { return currentStep >= stepCount() - 1; }
    QString forwardTitle() const { return isLastStep() ? QStringLiteral("Get Started") : QStringLiteral("Continue"); }
    int dotCount() const { return stepCount(); }
    bool isCurrentDot(int index) const { return index == currentStep; }

    // Continue: one step on; does nothing on the last step (there the button completes instead).
    bool advance();
    bool goBack();

    bool operator==(const BelorOnboardingState&) const = default;
};

} // namespace vimo
