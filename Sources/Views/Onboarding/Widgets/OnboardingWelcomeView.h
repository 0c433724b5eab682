#pragma once

#include <QWidget>

namespace vimo {

// Step 0: the product glyph, the welcome title and the tagline, centred.
class OnboardingWelcomeView final : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingWelcomeView(QWidget* parent = nullptr);
};

} // namespace vimo
