#include "Views/Onboarding/Widgets/OnboardingWindowHost.h"

#include "Views/Onboarding/Logic/OnboardingViewModel.h"
#include "Views/Onboarding/Widgets/OnboardingWindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace vimo {

OnboardingWindowHost::OnboardingWindowHost(Dependencies d, std::function<void()> onComplete)
    : activate_(std::move(d.activate)),
      viewModel_(std::make_unique<OnboardingViewModel>(*d.accessibility, *d.pasteboardPrivacy, *d.settings, *d.router,
                                                       *d.clock, std::move(onComplete))),
      window_(std::make_unique<OnboardingWindow>(*viewModel_, std::move(d.hotkeys))) {
    window_->setWindowTitle(QStringLiteral("Welcome to Vimo"));
    window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window_->setFixedSize(540, 500);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window_->size());
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
}

OnboardingWindowHost::~OnboardingWindowHost() = default;

bool OnboardingWindowHost::isVisible() const {
    return window_->isVisible();
}

void OnboardingWindowHost::bringToFront() {
    window_->show();
    window_->raise();
    window_->activateWindow();
    // Qt asks as an application would, which focus-stealing prevention may refuse for a program the user did not
    // just click; the window manager is asked again as a pager asks.
    if (activate_)
        activate_(window_.get());
}

void OnboardingWindowHost::close() {
    window_->close();
}

} // namespace vimo
