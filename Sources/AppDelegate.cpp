#include "AppDelegate.h"

#include "BelorDesign/Tokens/Typography.h"
#include "BelorDesign/Utilities/BelorDockVisibility.h"
#include "Core/Logging.h"
#include "Engine/Cleanup/TextCleaner.h"
#include "Platform/X11/AccessibilityGrantFlow.h"
#include "Platform/X11/AccessibilityPermission.h"
#include "Platform/X11/SkipTaskbarHint.h"
#include "Platform/X11/X11KeyGrabber.h"
#include "Store/FileUserDefaults.h"
#include "Store/SettingsStore.h"
#include "Views/MenuBar/Logic/LaunchArguments.h"
#include "Views/MenuBar/Logic/SystemHotkeyStore.h"
#include "Views/Panel/Widgets/HUDWindowPresenter.h"
#include "Views/Settings/Widgets/SettingsWindow.h"
#include "Views/Shared/WindowRouter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace vimo {

AppDelegate::AppDelegate() : AppDelegate(Options{}) {}

AppDelegate::AppDelegate(Options options, std::unique_ptr<HUDPresenting> hudPresenter)
    : options_(std::move(options)), hudPresenter_(std::move(hudPresenter)) {
    if (!hudPresenter_)
        hudPresenter_ = std::make_unique<HUDWindowPresenter>();
    Clock& clock = options_.root.clock ? *options_.root.clock : SystemClock::shared();
    hud_ = std::make_unique<HUDController>(*hudPresenter_, clock, HUDController::kDuration);
}

AppDelegate::~AppDelegate() {
    applicationWillTerminate();
    // The windows go first: a settings window still uses the hotkey registry and the root while it closes.
    router_.reset();
    delete note_.data();
}

void AppDelegate::applicationDidFinishLaunching() {
    if (launched_)
        return;
    // 1. Fonts, before any window exists.
    Belor::registerFonts();
    // 2. Every engine service, built and started.
    root_ = std::make_unique<CompositionRoot>(options_.root);
    buildRouter();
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
    // The panel's view model and controller arrive with the panel; togglePanel() is where they are reached. The
    // view model's onCopied and onRedacted show PanelNotice::copied and PanelNotice::redacted through hud().
}

void AppDelegate::buildRouter() {
    QPointer<AppDelegate> self(this);
    WindowRouter::Windows windows;
    // The panel and the first-run window join here as they arrive.
    windows.makeSettingsWindow = settingsWindowFactory([this] { return settingsDependencies(); });
    windows.refreshPermissions = [self] {
        if (self && self->root_)
            self->root_->refreshPermissions();
    };
    windows.missingForAccessibility = [] { return AccessibilityPermission::missingRequirements(); };
    windows.tell = [self](const QString& title, const QString& text) {
        if (self)
            self->tell(title, text);
    };
    router_ = std::make_unique<WindowRouter>(
        [self] {
            if (self && self->root_)
                self->root_->accessibilityGrant().grant();
        },
        root_->accessibility(), std::move(windows));
}

SettingsDependencies AppDelegate::settingsDependencies() {
    SettingsDependencies deps;
    deps.settings = &root_->settings();
    deps.history = &root_->history();
    deps.cleaner = &root_->cleaner();
    deps.appList = &root_->appList();
    deps.appInstalls = &root_->appInstalls();
    deps.kvm = &root_->kvm();
    deps.accessibility = &root_->accessibility();
    deps.pasteboardPrivacy = &root_->pasteboardPrivacy();
    deps.loginItem = &root_->loginItem();
    deps.router = this;
    deps.dateProvider = &root_->dateProvider();
    deps.updater = &root_->updater();
    deps.isTeamSigned = root_->isTeamSigned();
    GlobalShortcutRegistry* shortcuts = shortcuts_.get();
    deps.makeHotkeyStore = [shortcuts] { return std::make_shared<SystemHotkeyStore>(*shortcuts); };
    return deps;
}

void AppDelegate::openSettings(std::optional<SettingsSection> section) {
    if (router_)
        router_->openSettings(section);
}

void AppDelegate::openOnboarding() {
    if (router_)
        router_->openOnboarding();
}

void AppDelegate::openPasteboardPrivacySettings() {
    if (router_)
        router_->openPasteboardPrivacySettings();
}

void AppDelegate::requestAccessibility() {
    if (router_)
        router_->requestAccessibility();
}

void AppDelegate::tell(const QString& title, const QString& text) {
    // One note at a time: asking again brings the open one back to the front.
    if (!note_) {
        note_ = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::NoButton);
        note_->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        note_->setAttribute(Qt::WA_DeleteOnClose);
        note_->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    note_->setWindowTitle(title);
    note_->setText(text);
    note_->show();
    note_->raise();
    note_->activateWindow();
}

void AppDelegate::buildStatusItem() {
    // The tray icon and its menu arrive with the status item.
}

void AppDelegate::observe() {
    QPointer<AppDelegate> self(this);
    // Redaction counts of the Ctrl+V interceptor, beside the pointer.
    connect(root_.get(), &CompositionRoot::redacted, this, [self](qint64 count) {
        if (self)
            self->hud_->show(PanelNotice::redacted(count));
    });
    connect(root_.get(), &CompositionRoot::historyWasReset, this, &AppDelegate::showResetAlert);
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
    shortcutDefaults_ = std::make_unique<FileUserDefaults>();
    keyGrabber_ = std::make_unique<X11KeyGrabber>();
    shortcuts_ = std::make_unique<GlobalShortcutRegistry>(*shortcutDefaults_, *keyGrabber_);
    QPointer<AppDelegate> self(this);
    // On a later turn: the key event is done with before the panel opens.
    shortcuts_->onKeyDown(SystemHotkeyStore::togglePanel(), [self] {
        if (self)
            QMetaObject::invokeMethod(
                self.data(), [self] { self->togglePanel(); }, Qt::QueuedConnection);
    });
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

QMessageBox* AppDelegate::makeAlert(const LaunchAlert& alert) {
    auto* box = new QMessageBox;
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(alert.title);
    box->setText(alert.title);
    box->setInformativeText(alert.message);
    box->setStandardButtons(QMessageBox::NoButton);
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

void AppDelegate::showLaunchAlert(const LaunchAlert& alert) {
    qCWarning(lcApp, "Launch alert: %s", qUtf8Printable(alert.title));
    std::unique_ptr<QMessageBox> box(makeAlert(alert));
    box->exec();
}

void AppDelegate::showResetAlert() {
    if (resetAlert_ && resetAlert_->isVisible())
        return;
    delete resetAlert_.data(); // dismissed but not yet deleted
    const LaunchAlert alert = *launchAlert(std::nullopt, true);
    qCWarning(lcApp, "Alert: %s", qUtf8Printable(alert.title));
    resetAlert_ = makeAlert(alert);
    resetAlert_->setAttribute(Qt::WA_DeleteOnClose);
}

void AppDelegate::handleLaunch() {
    // 1. At most one alert, before anything else.
    if (const auto alert = launchAlert(root_->startupError(), root_->recoveredFromCorruption()))
        showLaunchAlert(*alert);

    // 2. The first run comes first: until it is completed, launch arguments are not looked at.
    if (!root_->settings().snapshot().hasCompletedOnboarding) {
        openOnboarding();
        return;
    }
    // 3. "--open-settings", at the section named after "--settings-section" (General when none matches exactly).
    if (LaunchArguments::opensSettings(options_.arguments)) {
        const auto name = LaunchArguments::value(options_.arguments, QStringLiteral("--settings-section"));
        openSettings(name ? settingsSectionFromRawValue(*name) : std::nullopt);
        return;
    }
    // 4. "--open-panel" is honoured once the panel exists.
}

void AppDelegate::togglePanel() {
    if (!root_)
        return;
    qCInfo(lcApp, "Panel toggled");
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
