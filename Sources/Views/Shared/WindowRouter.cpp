#include "Views/Shared/WindowRouter.h"

#include "Core/Logging.h"

#include <QPointer>

namespace vimo {

WindowRouter::WindowRouter(std::function<void()> grantAccessibility, const AccessibilityChecking& accessibility,
                           Windows windows, QObject* parent)
    : QObject(parent), grantAccessibility_(std::move(grantAccessibility)), accessibility_(accessibility),
      windows_(std::move(windows)) {}

WindowRouter::~WindowRouter() = default;

void WindowRouter::openSettings(std::optional<SettingsSection> section) {
    if (windows_.isPanelVisible && windows_.isPanelVisible() && windows_.hidePanel)
        windows_.hidePanel();
    if (settingsWindow_) {
        // Asked without a section, an open window stays as the user left it; a closed one is never shown again.
        if (settingsWindow_->isVisible() && !section) {
            settingsWindow_->bringToFront();
            return;
        }
        settingsWindow_->close();
        retire(std::move(settingsWindow_));
    }
    if (!windows_.makeSettingsWindow) {
        qCInfo(lcApp, "No settings window in this build");
        return;
    }
    settingsWindow_ = windows_.makeSettingsWindow(section.value_or(SettingsSection::general));
    if (settingsWindow_)
        settingsWindow_->bringToFront();
}

void WindowRouter::openOnboarding() {
    if (onboardingWindow_) {
        if (onboardingWindow_->isVisible()) {
            onboardingWindow_->bringToFront();
            return;
        }
        onboardingWindow_->close();
        retire(std::move(onboardingWindow_));
    }
    if (!windows_.makeOnboardingWindow) {
        qCInfo(lcApp, "No first-run window in this build");
        return;
    }
    // The completion names its own window: one replaced meanwhile cannot close its successor.
    const quint64 generation = ++onboardingGeneration_;
    QPointer<WindowRouter> self(this);
    onboardingWindow_ = windows_.makeOnboardingWindow([self, generation] {
        if (self)
            self->onboardingCompleted(generation);
    });
    if (onboardingWindow_)
        onboardingWindow_->bringToFront();
}

void WindowRouter::onboardingCompleted(quint64 generation) {
    if (onboardingWindow_ && generation == onboardingGeneration_) {
        onboardingWindow_->close();
        retire(std::move(onboardingWindow_));
    }
    if (windows_.refreshPermissions)
        windows_.refreshPermissions();
}

void WindowRouter::retire(std::unique_ptr<RoutedWindow> window) {
    // The completion usually runs inside the window's own button handler: the window goes on the next turn of the
    // event loop, once that handler has returned.
    std::shared_ptr<RoutedWindow> retired(std::move(window));
    QMetaObject::invokeMethod(
        this, [retired] {}, Qt::QueuedConnection);
}

void WindowRouter::openPasteboardPrivacySettings() {
    // Reading the clipboard needs no permission on X11, so nothing ever asks for this.
    qCInfo(lcApp, "Clipboard access needs no permission here; there is no settings page to open");
}

void WindowRouter::requestAccessibility() {
    if (grantAccessibility_)
        grantAccessibility_();
    if (accessibility_.isTrusted())
        return;
    // X11 has no prompt and no settings page: say what the display lacks instead.
    const QStringList missing = windows_.missingForAccessibility ? windows_.missingForAccessibility() : QStringList();
    const Message message = accessibilityMessage(missing);
    qCInfo(lcApp, "Pasting unavailable, the display lacks: %s",
           qUtf8Printable(missing.isEmpty() ? QStringLiteral("(unknown)") : missing.join(QStringLiteral(", "))));
    if (windows_.tell)
        windows_.tell(message.title, message.text);
}

WindowRouter::Message WindowRouter::accessibilityMessage(const QStringList& missing) {
    const QString title = QStringLiteral("Vimo can\u2019t paste on this display");
    if (missing.contains(QStringLiteral("X display")))
        return {title, QStringLiteral("Vimo can\u2019t reach the X display, so it can\u2019t paste for you or watch "
                                      "Ctrl+V. Clips are copied for you to paste.")};
    const QStringList lacking =
        missing.isEmpty() ? QStringList{QStringLiteral("XTEST"), QStringLiteral("XInput 2.2")} : missing;
    return {title, QStringLiteral("There is nothing to allow on X11: Vimo pastes through the X server, and this "
                                  "display doesn\u2019t offer ") +
                       lacking.join(QStringLiteral(" and ")) +
                       QStringLiteral(". Start the X server with XTEST and XInput 2.2 and Vimo pastes for you; until "
                                      "then, clips are copied for you to paste.")};
}

} // namespace vimo
