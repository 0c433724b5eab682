#include "AppDelegate.h"

#include "BelorDesign/Tokens/Typography.h"
#include "BelorDesign/Utilities/BelorDockVisibility.h"
#include "Core/Logging.h"
#include "Engine/Capture/CaptureCoordinator.h"
#include "Engine/Capture/FrontmostAppTracker.h"
#include "Engine/Cleanup/TextCleaner.h"
#include "Engine/Paste/PastePreparer.h"
#include "Engine/Paste/PasteService.h"
#include "Engine/Storage/ThumbnailCache.h"
#include "Platform/X11/AccessibilityGrantFlow.h"
#include "Platform/X11/AccessibilityPermission.h"
#include "Platform/X11/KeyEventPoster.h"
#include "Platform/X11/SkipTaskbarHint.h"
#include "Platform/X11/X11FocusHandoff.h"
#include "Platform/X11/X11KeyGrabber.h"
#include "Store/FileUserDefaults.h"
#include "Store/SettingsStore.h"
#include "Views/MenuBar/Logic/LaunchArguments.h"
#include "Views/MenuBar/Logic/SystemHotkeyStore.h"
#include "Views/Panel/Logic/PanelStatusSnapshot.h"
#include "Views/Panel/Logic/PanelViewModel.h"
#include "Views/Panel/Widgets/HUDWindowPresenter.h"
#include "Views/Panel/Widgets/PanelController.h"
#include "Views/Shared/WindowRouter.h"

#include <QApplication>
#include <QCursor>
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
    QPointer<AppDelegate> self(this);
    CompositionRoot& root = *root_;
    // 1. The view model; a status asked for after the delegate has gone is all clear.
    panelViewModel_ = std::make_unique<PanelViewModel>(
        root.history(), root.pasteService(), root.settings(), root.cleaner(), root.preparer(), root.frontmost(), *this,
        [self] { return self ? self->panelStatus() : PanelStatus{}; }, root.dateProvider(), root.thumbnails(),
        QTimeZone::systemTimeZone());
    // 2. Copies and redactions beside the pointer.
    panelViewModel_->onCopied = [self](bool accessibilityMissing) {
        if (self)
            self->showNotice(PanelNotice::copied(accessibilityMissing));
    };
    panelViewModel_->onRedacted = [self](qint64 count) {
        if (self)
            self->showNotice(PanelNotice::redacted(count));
    };
    // 3. The controller and its window.
    focusHandoff_ = std::make_unique<X11FocusHandoff>();
    PanelController::Environment environment;
    environment.focus = focusHandoff_.get();
    environment.isCompositing = &HUDWindowPresenter::isCompositingManagerRunning;
    environment.floatingHints = &x11::setFloatingPanelHints;
    panelController_ = std::make_unique<PanelController>(
        *panelViewModel_, root.settings(), [] { return std::optional<QRectF>(); },
        [] { return QPointF(QCursor::pos()); },
        [self] { return self && self->root_ && self->root_->settings().snapshot().hideFromScreenSharing; },
        environment);

    // Before the paste keystroke of a panel paste: the panel goes and the focus returns to the window the user came
    // from, the one place the keystroke may land. With the panel hidden (a sequence the user's own Ctrl+V repeats)
    // the focus already is where the user is.
    root.pasteService().beforeKeystroke = [self] {
        if (!self || !self->panelController_ || !self->panelController_->isVisible())
            return;
        const std::optional<quintptr> target = self->panelController_->handFocusBack();
        self->root_->keyPoster().expectFocusIn(quint32(target.value_or(0)));
    };
}

void AppDelegate::showNotice(const PanelNotice& notice) {
    qCInfo(lcApp, "Notice: %s", qUtf8Printable(notice.title()));
    hud_->show(notice);
}

void AppDelegate::buildRouter() {
    QPointer<AppDelegate> self(this);
    WindowRouter::Windows windows;
    // The settings and first-run windows join here as they arrive.
    windows.isPanelVisible = [self] { return self && self->panelController_ && self->panelController_->isVisible(); };
    windows.hidePanel = [self] {
        if (self && self->panelController_)
            self->panelController_->hide();
    };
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
        if (!self)
            return;
        const quint32 time = self->shortcuts_->lastKeyDownTime();
        QMetaObject::invokeMethod(
            self.data(),
            [self, time] {
                if (self)
                    self->togglePanel(time);
            },
            Qt::QueuedConnection);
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
    // 3. The settings window, at a section named exactly; anything else opens General.
    const QStringList& arguments = options_.arguments;
    if (LaunchArguments::opensSettings(arguments)) {
        const std::optional<QString> raw = LaunchArguments::value(arguments, QStringLiteral("--settings-section"));
        openSettings(raw ? settingsSectionFromRawValue(*raw) : std::nullopt);
        return;
    }
    // 4. The panel, as the hotkey opens it.
    if (LaunchArguments::opensPanel(arguments)) {
        root_->refreshPermissions();
        panelController_->show();
    }
}

void AppDelegate::togglePanel(quint32 eventTime) {
    if (!root_ || !panelController_)
        return;
    qCInfo(lcApp, "Panel toggled");
    if (panelController_->isVisible()) {
        panelController_->hide();
        return;
    }
    // Before showing the panel the permissions are read afresh, so a tap that just became possible is installed.
    root_->refreshPermissions();
    panelController_->show(eventTime);
}

PanelStatus AppDelegate::panelStatus() const {
    if (!root_)
        return PanelStatus{};
    const CaptureCoordinator* capture = root_->capture();
    return panelStatusSnapshot(root_->accessibility(), root_->secureInput(), root_->frontmost(),
                               capture ? capture->pasteboardAccess() : root_->pasteboardAccess(),
                               capture ? capture->status() : CaptureStatus::running);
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
