/*
 * Moves the onboarding step by one, returning false and changing nothing at either end.
 */
#include "BelorDesign/Components/BelorOnboardingState.h"

namespace vimo {

bool BelorOnboardingState::advance() {
    if (isLastStep())
        return false;
    ++currentStep;
    return true;
}

bool BelorOnboardingState::goBack() {
    if (!showsBack())
        return false;
    --currentStep;
    return true;
}

} // namespace vimo
