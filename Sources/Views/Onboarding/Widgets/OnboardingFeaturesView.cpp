/*
 * Holds the fixed table of feature cards and shows it in a titled grid that fills the page. The
 * constructor passes the table through shownFeatures() first, so the grid receives complete rows
 * of two.
 */
#include "Views/Onboarding/Widgets/OnboardingFeaturesView.h"

#include <QVBoxLayout>

namespace vimo {

const QList<BelorOnboardingFeature>& OnboardingFeaturesView::features() {
    // Made once and kept until the process ends, so callers may hold on to the reference.
    static const QList<BelorOnboardingFeature>& table = *new QList<BelorOnboardingFeature>{
        {QStringLiteral("clock"), QStringLiteral("Clipboard History"),
         QStringLiteral("Text, images, files and links, ready when you need them.")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("Instant Search"),
         QStringLiteral("Type to find anything you copied. Pin what you reuse.")},
        {QStringLiteral("shield"), QStringLiteral("Secret Protection"),
         QStringLiteral("Passwords and tokens are masked, encrypted and forgotten.")},
        {QStringLiteral("eye.slash"), QStringLiteral("Paste Redaction"),
         QStringLiteral("Secrets are redacted when you paste into apps you protect.")},
        {QStringLiteral("square.stack.3d.up"), QStringLiteral("Multi-Paste"),
         QStringLiteral("Paste several clips at once, or one after another.")},
        {QStringLiteral("curlybraces.square"), QStringLiteral("Context Bundles"),
         QStringLiteral("Hand AI chats clean, labelled blocks.")},
    };
    return table;
}

QList<BelorOnboardingFeature> OnboardingFeaturesView::shownFeatures(const QList<BelorOnboardingFeature>& features) {
    // Integer division rounds down to whole pairs: six entries give 6 / 2 * 2 = 6, five give 4,
    // and a single one gives an empty list.
    return features.mid(0, features.size() / 2 * 2);
}

OnboardingFeaturesView::OnboardingFeaturesView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    // The page adds no margins of its own, so the grid reaches the edges.
    column->setContentsMargins(0, 0, 0, 0);
    grid_ = new BelorOnboardingFeatureGrid(QStringLiteral("What Vimo Does"), shownFeatures(features()), this);
    grid_->setObjectName(QStringLiteral("onboarding.features"));
    column->addWidget(grid_);
}

} // namespace vimo
