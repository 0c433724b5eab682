#include "AppDelegate.h"

#include "BelorDesign/Tokens/Typography.h"
#include "BelorDesign/Utilities/BelorDockVisibility.h"
#include "Core/Logging.h"
#include "Platform/X11/SkipTaskbarHint.h"
#include "Store/SettingsStore.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace vimo {

AppDelegate::AppDelegate() : AppDelegate(Options{}) {}

AppDelegate::AppDelegate(Options options) : options_(std::move(options)) {}

AppDelegate::~AppDelegate() {
    applicationWillTerminate();
}

void AppDelegate::applicationDidFinishLaunching() {
    if (launched_)
        return;
    // 1. Fonts, before any window exists.
    Belor::registerFonts();
    // 2. Every engine service, built and started.
    root_ = std::make_unique<CompositionRoot>(options_.root);
    // 3-6.
    buildPanel();
    buildStatusItem();
    observe();
    registerHotkey();
    // 7.
    applyDockVisibility();
    // 8.
    handleLaunch();
    launched_ = true;
    qCInfo(lcApp, "Vimo is running (history in %s)", qUtf8Printable(root_->dataDirectory()));
    emit launched();
}

void AppDelegate::buildPanel() {
    // The panel's view model and controller arrive with the panel; togglePanel() is where they are reached.
}

void AppDelegate::buildStatusItem() {
    // The tray icon and its menu arrive with the status item.
}

void AppDelegate::observe() {
    QPointer<AppDelegate> self(this);
    // Redaction counts of the Ctrl+V interceptor: shown by the HUD once it exists.
    connect(root_.get(), &CompositionRoot::redacted, this,
            [](qint64 count) { qCInfo(lcApp, "Ctrl+V swap redacted %lld secret(s)", static_cast<long long>(count)); });
    // Dock visibility follows showInDock from now on, only when the value really changes.
    lastShowInDock_ = root_->settings().snapshot().showInDock;
    root_->settings().subscribe(this, [self](const VimoSettings& settings) {
        if (!self || settings.showInDock == self->lastShowInDock_)
            return;
        self->lastShowInDock_ = settings.showInDock;
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self && self->root_)
                    setDockVisibility(self->root_->settings().snapshot().showInDock);
            },
            Qt::AutoConnection);
    });
}

void AppDelegate::registerHotkey() {
    // The global "togglePanel" shortcut arrives with the hotkey registry and calls togglePanel().
}

void AppDelegate::applyDockVisibility() {
    auto& dock = BelorDockVisibility::shared();
    dock.setNativeHint(&x11::setSkipTaskbarHint);
    Clock* clock = options_.root.clock ? options_.root.clock : &SystemClock::shared();
    dock.setScheduler([clock](double seconds, QObject* context, std::function<void()> task) {
        clock->schedule(seconds, context, std::move(task));
    });
    setDockVisibility(root_->settings().snapshot().showInDock);
}

std::optional<AppDelegate::LaunchAlert> AppDelegate::launchAlert(const std::optional<QString>& startupError,
                                                                 bool recoveredFromCorruption) {
    if (startupError)
        return LaunchAlert{QStringLiteral("History Unavailable"), *startupError};
    if (recoveredFromCorruption)
        return LaunchAlert{QStringLiteral("History Was Reset"),
                           QStringLiteral("Vimo\u2019s history file was damaged and has been replaced. The damaged "
                                          "file was kept next to the new one.")};
    return std::nullopt;
}

void AppDelegate::showLaunchAlert(const LaunchAlert& alert) {
    qCWarning(lcApp, "Launch alert: %s", qUtf8Printable(alert.title));
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(alert.title);
    box.setText(alert.title);
    box.setInformativeText(alert.message);
    box.setStandardButtons(QMessageBox::NoButton);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
}

void AppDelegate::handleLaunch() {
    // 1. At most one alert, before anything else.
    if (const auto alert = launchAlert(root_->startupError(), root_->recoveredFromCorruption()))
        showLaunchAlert(*alert);

    // 2. The first run comes first: until it is completed, launch arguments are not looked at.
    if (!root_->settings().snapshot().hasCompletedOnboarding) {
        // The first-run window arrives with onboarding; it opens here.
        return;
    }
    // 3-4. "--open-settings" and "--open-panel" are honoured once the settings window and the panel exist.
}

void AppDelegate::togglePanel() {
    if (!root_)
        return;
    // Before showing the panel the permissions are read afresh, so a tap that just became possible is installed.
    root_->refreshPermissions();
}

void AppDelegate::sessionWillEnd() {
    if (root_ && !terminated_)
        root_->restorePendingClipboard();
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_)
        return;
    terminated_ = true;
    if (!root_)
        return;
    // The tap stops first so no Ctrl+V is decided against a clipboard that is being put back; then a pending swap
    // is restored (the user's own clipboard, never the cleaned or redacted stand-in); then capture stops.
    root_->shutDown();
    qCInfo(lcApp, "Vimo stopped");
}

} // namespace vimo
