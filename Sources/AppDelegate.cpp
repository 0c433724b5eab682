/*
 * Runs the application from launch to quit: it builds the service root, the window router, the
 * panel and the tray item, connects them, and passes user actions between them.
 * applicationDidFinishLaunching() sets the order, and later steps rely on what earlier ones built.
 * Many callbacks hold a QPointer to the delegate and look up its members only when called, so they
 * can be created before the objects they use. Quitting goes through applicationWillTerminate(),
 * which acts once and sets terminated_ to hold back late timers and requests.
 */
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
#include "Platform/X11/WindowActivation.h"
#include "Platform/X11/X11FocusHandoff.h"
#include "Platform/X11/X11KeyGrabber.h"
#include "Platform/X11/X11WindowQueries.h"
#include "Protocols/SecureInputChecking.h"
#include "Store/FileUserDefaults.h"
#include "Store/SettingsStore.h"
#include "Views/MenuBar/Logic/LaunchArguments.h"
#include "Views/MenuBar/Logic/MenuBarIconState.h"
#include "Views/MenuBar/Logic/SystemHotkeyStore.h"
#include "Views/MenuBar/Widgets/StatusItemController.h"
#include "Views/MenuBar/Widgets/SystemTrayBackend.h"
#include "Views/Onboarding/Widgets/OnboardingWindowHost.h"
#include "Views/Panel/Logic/PanelStatusSnapshot.h"
#include "Views/Panel/Logic/PanelViewModel.h"
#include "Views/Panel/Widgets/HUDWindowPresenter.h"
#include "Views/Panel/Widgets/PanelContent.h"
#include "Views/Panel/Widgets/PanelController.h"
#include "Views/Settings/Widgets/SettingsWindow.h"
#include "Views/Shared/WindowRouter.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPointer>

namespace vimo {

AppDelegate::AppDelegate() : AppDelegate(Options{}) {}

AppDelegate::AppDelegate(Options options, std::unique_ptr<HUDPresenting> hudPresenter)
    : options_(std::move(options)), hudPresenter_(std::move(hudPresenter)) {
    // A presenter handed in by the caller is used as it is; the real window is made only when
    // there is none.
    if (!hudPresenter_)
        hudPresenter_ = std::make_unique<HUDWindowPresenter>(&x11::isCompositingManagerRunning);
    // The same choice is made for the icon timer, the dock scheduler and onboarding, so a clock
    // given in the options drives all of them.
    Clock& clock = options_.root.clock ? *options_.root.clock : SystemClock::shared();
    hud_ = std::make_unique<HUDController>(*hudPresenter_, clock, HUDController::kDuration);
}

AppDelegate::~AppDelegate() {
    // Runs the quit sequence if nobody has yet; when it has already run, the call returns at once.
    applicationWillTerminate();
    // The windows go first: a shortcut recorder ending its recording, or a settings window closing, still reaches
    // the shortcut registry and the root.
    router_.reset();
    // The note has no parent and otherwise goes away only when closed, so one still open is
    // deleted here. Deleting null does nothing.
    delete note_.data();
}

void AppDelegate::applicationDidFinishLaunching() {
    if (launched_)
        return;
    // 1. Fonts, before any window exists.
    Belor::registerFonts();
    // 2. Every engine service, built and started.
    root_ = std::make_unique<CompositionRoot>(options_.root);
    // The router can come before the panel and the shortcuts because its callbacks look those up
    // when they are called, not now.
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
    // Set only after handleLaunch(). A launch alert runs an event loop of its own, and a second
    // start that arrives during it must be kept for later instead of opening windows meanwhile.
    launched_ = true;
    qCInfo(lcApp, "Vimo is running (history in %s)", qUtf8Printable(root_->dataDirectory()));
    emit launched();
    // The exchange empties the slot before the request is handled, so it is served once. If
    // several second starts came in during launch, only the last is left.
    if (const auto pending = std::exchange(pendingSecondStart_, std::nullopt))
        handleSecondStart(*pending);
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
        // True means the accessibility grant is missing, and the notice is worded from that flag.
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
    // The environment borrows the handoff object. The delegate keeps ownership, so it has to stay
    // alive while the controller uses it.
    environment.focus = focusHandoff_.get();
    environment.isCompositing = &x11::isCompositingManagerRunning;
    environment.floatingHints = &x11::setFloatingPanelHints;
    panelController_ = std::make_unique<PanelController>(
        *panelViewModel_, root.settings(),
        // The icon's place in the tray, when the tray tells it; the status item comes after the panel.
        [self]() -> std::optional<QRectF> {
            // No position is given before buildStatusItem() has run, nor when the tray does not
            // tell one.
            if (!self || !self->statusItem_)
                return std::nullopt;
            const std::optional<QRect> rect = self->statusItem_->screenRect();
            return rect ? std::optional<QRectF>(QRectF(*rect)) : std::nullopt;
        },
        [] { return QPointF(QCursor::pos()); },
        [self] { return self && self->root_ && self->root_->settings().snapshot().hideFromScreenSharing; },
        environment);
    // 4. The list, the preview column and the rest of the panel's views.
    PanelContent::Actions actions;
    actions.openSettings = [self] {
        if (self)
            self->openSettings(std::nullopt);
    };
    PanelContent::install(*panelController_->view(), *panelViewModel_, root.thumbnails(), std::move(actions));

    // Before the paste keystroke of a panel paste: the panel goes and the focus returns to the window the user came
    // from, the one place the keystroke may land. With the panel hidden (a sequence the user's own Ctrl+V repeats)
    // the focus already is where the user is.
    root.pasteService().beforeKeystroke = [self] {
        if (!self || !self->panelController_ || !self->panelController_->isVisible())
            return;
        const std::optional<quintptr> target = self->panelController_->handFocusBack();
        // X11 window ids fit in 32 bits, so the narrowing loses nothing. A missing target is
        // passed as 0, the value X11 uses for no window.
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
    windows.makeOnboardingWindow = [self](std::function<void()> onComplete) -> std::unique_ptr<RoutedWindow> {
        // The shortcuts exist only after registerHotkey(), so an onboarding window cannot be made
        // before that step; the factory returns null until then.
        if (!self || !self->root_ || !self->shortcuts_)
            return nullptr;
        CompositionRoot& root = *self->root_;
        OnboardingWindowHost::Dependencies d;
        // These are borrowed pointers into the root, one reason why the destructor drops the
        // router before the other members go.
        d.accessibility = &root.accessibility();
        d.pasteboardPrivacy = &root.pasteboardPrivacy();
        d.settings = &root.settings();
        d.router = self.data();
        d.clock = self->options_.root.clock ? self->options_.root.clock : &SystemClock::shared();
        d.hotkeys = std::make_shared<SystemHotkeyStore>(*self->shortcuts_);
        d.activate = [](QWidget* window) { x11::requestActivation(window->windowHandle()); };
        return std::make_unique<OnboardingWindowHost>(std::move(d), std::move(onComplete));
    };
    windows.makeSettingsWindow = settingsWindowFactory([this] { return settingsDependencies(); });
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

// Gathers what the settings window needs, as pointers borrowed from the root. It uses root_
// without a check, so it may be called only once the root is built, and the window must not
// outlive what it is given.
SettingsDependencies AppDelegate::settingsDependencies() {
    SettingsDependencies deps;
    deps.settings = &root_->settings();
    deps.history = &root_->history();
    deps.cleaner = &root_->cleaner();
    deps.appList = &root_->appList();
    deps.appInstalls = &root_->appInstalls();
    deps.appIcons = &root_->appIcons();
    deps.kvm = &root_->kvm();
    deps.accessibility = &root_->accessibility();
    deps.pasteboardPrivacy = &root_->pasteboardPrivacy();
    deps.loginItem = &root_->loginItem();
    deps.router = this;
    deps.dateProvider = &root_->dateProvider();
    deps.updater = &root_->updater();
    deps.isTeamSigned = root_->isTeamSigned();
    // The factory captures the registry itself. Each call makes a new store, and all of them work
    // on this one registry.
    GlobalShortcutRegistry* shortcuts = shortcuts_.get();
    deps.makeHotkeyStore = [shortcuts] { return std::make_shared<SystemHotkeyStore>(*shortcuts); };
    return deps;
}

void AppDelegate::openSettings(std::optional<SettingsSection> section) {
    // Before buildRouter() and after the destructor has reset the router, the request is dropped.
    // The next three methods keep the same guard.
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
        // NoButton leaves out the standard buttons, so the OK added next is the only one and keeps
        // exactly this label.
        note_ = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::NoButton);
        note_->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        // Closing the note deletes it, which sets note_ back to null, and the next call then
        // builds a new one.
        note_->setAttribute(Qt::WA_DeleteOnClose);
        note_->setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    // Repeated for a note that is already open, so it shows the newest title and text instead of
    // the first ones.
    note_->setWindowTitle(title);
    note_->setText(text);
    note_->show();
    note_->raise();
    note_->activateWindow();
}

void AppDelegate::buildStatusItem() {
    QPointer<AppDelegate> self(this);
    statusItem_ = std::make_unique<StatusItemController>(
        [self] {
            if (self)
                self->togglePanel();
        },
        [self] { return self ? self->makeStatusMenu() : QList<StatusMenuItem>(); },
        [self](StatusMenuAction action) {
            if (self)
                self->performStatusMenuAction(action);
        },
        options_.makeStatusTray ? options_.makeStatusTray()
                                : std::make_unique<SystemTrayBackend>(&x11::viewableWindowRect));
    // Gives the item its first icon at once; later refreshes are set going by observe().
    refreshStatusIcon();
}

QList<StatusMenuItem> AppDelegate::makeStatusMenu() const {
    // Without a capture coordinator the menu is built as if capture were running. The icon and the
    // panel status use the same fallback.
    const CaptureCoordinator* capture = root_ ? root_->capture() : nullptr;
    // The qualifier is needed: inside the class the plain name finds the member, which takes no
    // argument.
    return vimo::makeStatusMenu(capture ? capture->status() : CaptureStatus::running);
}

void AppDelegate::performStatusMenuAction(StatusMenuAction action) {
    switch (action) {
    case StatusMenuAction::openPanel:
        menuOpenPanel();
        break;
    case StatusMenuAction::togglePause:
        menuTogglePause();
        break;
    case StatusMenuAction::openSettings:
        openSettings(std::nullopt);
        break;
    case StatusMenuAction::quit:
        // The quit sequence runs as the application's loop ends.
        QCoreApplication::quit();
        break;
    }
}

void AppDelegate::menuOpenPanel() {
    if (!root_)
        return;
    showPanel();
}

void AppDelegate::menuTogglePause() {
    CaptureCoordinator* capture = root_ ? root_->capture() : nullptr;
    if (!capture)
        return;
    // Only pausedUser is resumed; any other status leads to a pause. Running gives true here and
    // pausedUser gives false.
    const bool pause = capture->status() != CaptureStatus::pausedUser;
    capture->setPausedByUser(pause);
    qCInfo(lcApp, pause ? "Capture paused by the user" : "Capture resumed by the user");
    // Updates the icon within this turn, without waiting for a refresh posted by a status change.
    refreshStatusIcon();
}

void AppDelegate::refreshStatusIcon() {
    // Refreshes come from signals, subscriptions and a timer, so the check stands here once
    // instead of at each of those callers.
    if (!statusItem_ || !root_)
        return;
    const CaptureCoordinator* capture = root_->capture();
    statusItem_->update(MenuBarIconState::from(capture ? capture->status() : CaptureStatus::running,
                                               capture ? capture->pasteboardAccess() : root_->pasteboardAccess(),
                                               root_->pasteService().stackProgress(),
                                               root_->secureInput().isSecureInputEnabled()));
}

// Several changes in one turn queue several refreshes. Each reads the state afresh, so the last
// one leaves the icon at the final state.
void AppDelegate::postStatusIconRefresh() {
    // On a later turn, once every subscriber of the change has seen it.
    QMetaObject::invokeMethod(this, &AppDelegate::refreshStatusIcon, Qt::QueuedConnection);
}

void AppDelegate::scheduleIconRefresh() {
    QPointer<AppDelegate> self(this);
    Clock& clock = options_.root.clock ? *options_.root.clock : SystemClock::shared();
    // Each callback schedules the next one, which makes the refresh repeat. iconTimer_ holds the
    // newest handle, the one that applicationWillTerminate() has to cancel.
    iconTimer_ = clock.schedule(kIconRefreshInterval, this, [self] {
        // Ends the chain: once the application has terminated, nothing is refreshed or scheduled
        // again.
        if (!self || self->terminated_)
            return;
        self->refreshStatusIcon();
        self->scheduleIconRefresh();
    });
}

void AppDelegate::observe() {
    QPointer<AppDelegate> self(this);
    // Redaction counts of the Ctrl+V interceptor, beside the pointer.
    connect(root_.get(), &CompositionRoot::redacted, this, [self](qint64 count) {
        if (self)
            self->hud_->show(PanelNotice::redacted(count));
    });
    connect(root_.get(), &CompositionRoot::historyWasReset, this, &AppDelegate::showResetAlert);
    // The tray icon follows the paste stack, the capture status and the clipboard access, and every 2 s the
    // rest (secure input, a tray that has appeared).
    root_->pasteService().subscribeStackProgress(this, [self](const std::optional<PasteStackProgress>&) {
        if (self)
            self->postStatusIconRefresh();
    });
    // Without a coordinator there are no signals to follow, and the icon relies on the stack
    // subscription and the timer.
    if (CaptureCoordinator* capture = root_->capture()) {
        connect(capture, &CaptureCoordinator::statusChanged, this, &AppDelegate::postStatusIconRefresh);
        connect(capture, &CaptureCoordinator::pasteboardAccessChanged, this, &AppDelegate::postStatusIconRefresh);
    }
    scheduleIconRefresh();
    // Dock visibility follows showInDock from now on, only when the value really changes.
    lastShowInDock_ = root_->settings().snapshot().showInDock;
    root_->settings().subscribe(this, [self](const VimoSettings& settings) {
        // The callback gets the whole settings, so changes to other fields are filtered out by the
        // last value seen: false after false does nothing, true after false goes on.
        if (!self || settings.showInDock == self->lastShowInDock_)
            return;
        self->lastShowInDock_ = settings.showInDock;
        // With AutoConnection the call runs at once on the delegate's thread and is queued from
        // another. The setting is read again inside, so a queued call applies the value that holds
        // by then.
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
    // The registry is given references to the defaults and the grabber, so both have to be made
    // before it.
    shortcutDefaults_ = std::make_unique<FileUserDefaults>();
    keyGrabber_ = std::make_unique<X11KeyGrabber>();
    shortcuts_ = std::make_unique<GlobalShortcutRegistry>(*shortcutDefaults_, *keyGrabber_);
    QPointer<AppDelegate> self(this);
    // On a later turn: the key event is done with before the panel opens.
    shortcuts_->onKeyDown(SystemHotkeyStore::togglePanel(), [self] {
        if (!self)
            return;
        // Read now, because another key press could replace it before the queued call runs.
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
    // The hint and the scheduler are both set before the first setDockVisibility() call below, so
    // that call already finds them in place.
    dock.setNativeHint(&x11::setSkipTaskbarHint);
    Clock* clock = options_.root.clock ? options_.root.clock : &SystemClock::shared();
    // The pointer is captured by value, since the local variable is gone by the time a task is
    // scheduled.
    dock.setScheduler([clock](double seconds, QObject* context, std::function<void()> task) {
        clock->schedule(seconds, context, std::move(task));
    });
    setDockVisibility(root_->settings().snapshot().showInDock);
}

std::optional<AppDelegate::LaunchAlert> AppDelegate::launchAlert(const std::optional<QString>& startupError,
                                                                 bool recoveredFromCorruption) {
    // A startup error outranks a recovery: when both are reported, only "History Unavailable" is
    // shown.
    if (startupError)
        return LaunchAlert{QStringLiteral("History Unavailable"), *startupError};
    if (recoveredFromCorruption)
        return LaunchAlert{QStringLiteral("History Was Reset"),
                           QStringLiteral("Vimo\u2019s history file was damaged and has been replaced. The damaged "
                                          "file was kept next to the new one.")};
    return std::nullopt;
}

// Returns a box that is already visible and has no parent, so the caller must see to its deletion.
// showLaunchAlert() holds it in a unique_ptr, and showResetAlert() lets it delete itself on
// closing.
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
    // Blocks the launch until the alert is closed while events are still processed. The unique_ptr
    // deletes the box afterwards, so it must not be given WA_DeleteOnClose as the reset alert is.
    box->exec();
}

void AppDelegate::showResetAlert() {
    // An alert still on screen already says the same, so repeated resets do not pile up boxes.
    if (resetAlert_ && resetAlert_->isVisible())
        return;
    delete resetAlert_.data(); // dismissed but not yet deleted
    // With no startup error and true for the recovery, launchAlert() always returns a value, so it
    // can be dereferenced unchecked.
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
        // The arguments are dropped here, not kept: nothing takes them up again when onboarding
        // ends.
        return;
    }
    // 3. The settings window, at a section named exactly; anything else opens General.
    const QStringList& arguments = options_.arguments;
    if (LaunchArguments::opensSettings(arguments)) {
        const std::optional<QString> raw = LaunchArguments::value(arguments, QStringLiteral("--settings-section"));
        openSettings(raw ? settingsSectionFromRawValue(*raw) : std::nullopt);
        // When the arguments ask for both the settings and the panel, the settings win.
        return;
    }
    // 4. The panel, as the hotkey opens it.
    if (LaunchArguments::opensPanel(arguments)) {
        root_->refreshPermissions();
        panelController_->show();
    }
}

// The hotkey passes the time of its key press, which goes on to show(); the tray item calls this
// without one.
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

// Read anew for each request, so the panel gets the present state and not a stored copy. Before
// the root exists, the default status is returned.
PanelStatus AppDelegate::panelStatus() const {
    if (!root_)
        return PanelStatus{};
    const CaptureCoordinator* capture = root_->capture();
    return panelStatusSnapshot(root_->accessibility(), root_->secureInput(), root_->frontmost(),
                               capture ? capture->pasteboardAccess() : root_->pasteboardAccess(),
                               capture ? capture->status() : CaptureStatus::running);
}

// Unlike togglePanel(), this never hides: with the panel already open, the menu entry or a second
// start calls show() again.
void AppDelegate::showPanel() {
    if (!root_)
        return;
    qCInfo(lcApp, "Panel shown");
    root_->refreshPermissions();
    if (panelController_)
        panelController_->show();
}

void AppDelegate::handleSecondStart(const QStringList& arguments) {
    if (terminated_)
        return;
    // The windows may not be built yet, so the arguments are kept for the end of the launch and
    // replace any kept earlier.
    if (!launched_) {
        pendingSecondStart_ = arguments;
        return;
    }
    if (LaunchArguments::opensSettings(arguments)) {
        const std::optional<QString> raw = LaunchArguments::value(arguments, QStringLiteral("--settings-section"));
        const std::optional<SettingsSection> section = raw ? settingsSectionFromRawValue(*raw) : std::nullopt;
        // A missing or unknown section is logged as General, while openSettings() is still given
        // the empty value.
        qCInfo(lcApp, "Settings requested by a second start (%s)",
               qUtf8Printable(rawValue(section.value_or(SettingsSection::general))));
        openSettings(section);
        return;
    }
    qCInfo(lcApp, "Panel requested by a second start");
    // Apart from a settings request, a second start opens the panel whatever its arguments are; a
    // first launch opens it only when asked to.
    showPanel();
}

void AppDelegate::sessionWillEnd() {
    // Puts the clipboard back without stopping anything. terminated_ stays unset, so the full quit
    // sequence can still follow; once that has run, there is nothing left to do here.
    if (root_ && !terminated_)
        root_->restorePendingClipboard();
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_)
        return;
    // Set before anything is stopped, so a second start or an icon refresh that arrives during the
    // shutdown is turned away.
    terminated_ = true;
    iconTimer_.cancel();
    // No root means the launch never got as far as building the services. When there is one, it is
    // stopped but not deleted here, because windows closed later by the destructor still reach it.
    if (!root_)
        return;
    // The tap stops first so no Ctrl+V is decided against a clipboard that is being put back; then a pending swap
    // is restored (the user's own clipboard, never the cleaned or redacted stand-in); then capture stops.
    root_->shutDown();
    qCInfo(lcApp, "Vimo stopped");
}

} // namespace vimo
