#pragma once

#include "BelorDesign/Views/BelorOnboardingFeatureGrid.h"

#include <QList>
#include <QWidget>

namespace vimo {

// Step 1: "What Vimo Does" over the feature cards, two to a row.
class OnboardingFeaturesView final : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingFeaturesView(QWidget* parent = nullptr);

    static const QList<BelorOnboardingFeature>& features();
    // The cards shown: whole rows of two, so an odd last entry is left out.
    static QList<BelorOnboardingFeature> shownFeatures(const QList<BelorOnboardingFeature>& features);

    BelorOnboardingFeatureGrid* grid() const { return grid_; }

private:
    BelorOnboardingFeatureGrid* grid_;
};

} // namespace vimo
