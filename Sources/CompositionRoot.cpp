#include "CompositionRoot.h"

#include "BelorDesign/Utilities/LaunchAtLogin.h"
#include "BelorUpdater/Backend/StandardUpdaterService.h"
#include "BelorUpdater/BelorUpdater.h"
#include "BelorUpdater/StubUpdaterService.h"
#include "Core/Identifier.h"
#include "Core/Logging.h"
#include "Engine/Capture/CaptureCoordinator.h"
#include "Engine/Capture/CapturePipeline.h"
#include "Engine/Capture/FrontmostAppTracker.h"
#include "Engine/Capture/KVMDetector.h"
#include "Engine/Cleanup/BundleFormatter.h"
#include "Engine/Cleanup/MonotonicTimeProviding.h"
#include "Engine/Cleanup/RichTextSanitizer.h"
#include "Engine/Cleanup/TextCleaner.h"
#include "Engine/OCR/OCRIndexer.h"
#include "Engine/Paste/ClipboardPreparationCache.h"
#include "Engine/Paste/PasteInterceptor.h"
#include "Engine/Paste/PastePreparer.h"
#include "Engine/Paste/PasteService.h"
#include "Engine/Secrets/CryptoVault.h"
#include "Engine/Secrets/KeyStoreChoice.h"
#include "Engine/Secrets/Redactor.h"
#include "Engine/Secrets/SecretRules.h"
#include "Engine/Secrets/SecretScanner.h"
#include "Engine/Storage/DeletedTextPurger.h"
#include "Engine/Storage/HistoryStore.h"
#include "Engine/Storage/RetentionManager.h"
#include "Engine/Storage/ThumbnailCache.h"
#include "Platform/Linux/KeychainStore.h"
#include "Platform/Linux/PolkitAuthenticator.h"
#include "Platform/Linux/SystemAppNameResolver.h"
#include "Platform/Linux/SystemProcessLister.h"
#include "Platform/Linux/TesseractTextRecognizer.h"
#include "Platform/Linux/WindowApplicationResolver.h"
#include "Platform/X11/AccessibilityGrantFlow.h"
#include "Platform/X11/AccessibilityPermission.h"
#include "Platform/X11/ActiveWindowWatcher.h"
#include "Platform/X11/KeyEventLedger.h"
#include "Platform/X11/KeyEventPoster.h"
#include "Platform/X11/KeyboardLayout.h"
#include "Platform/X11/PasteEventTap.h"
#include "Platform/X11/SecureInputMonitor.h"
#include "Platform/X11/SystemIdleTime.h"
#include "Platform/X11/SystemPasteboard.h"
#include "Platform/X11/SystemPasteboardPrivacy.h"
#include "Store/EngineDirectories.h"
#include "Store/FileUserDefaults.h"
#include "Store/HistoryOpening.h"
#include "Store/SettingsStore.h"

#include <QApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimeZone>

#include "Platform/Linux/AppListProvider.h"
#include "Platform/Linux/DesktopAppIcons.h"
#include "Platform/Linux/WorkspaceAppInstallChecker.h"

namespace vimo {

const UpdaterConfiguration& vimoUpdaterConfiguration() {
    static const UpdaterConfiguration configuration{
        QUrl(QStringLiteral("https://updates.vimo.app/vimo.xml")),
        QStringLiteral("xCTL0UlEAeQ/wECSmRVe4GB90UanJFdkdlTJNx2SZdQ="),
        3600,
        true,
        QStringLiteral("Vimo (BelorUpdater ") + BelorUpdater::libraryVersion() + QStringLiteral(")"),
        OperatingSystemVersion{14, 0, 0},
    };
    return configuration;
}

namespace {

// The updater keeps its choices among the program's user defaults.
class UpdaterUserDefaults final : public UpdaterDefaults {
public:
    explicit UpdaterUserDefaults(std::shared_ptr<UserDefaults> defaults) : defaults_(std::move(defaults)) {}
    std::optional<QByteArray> data(const QString& key) const override {
        try {
            return defaults_->data(key);
        } catch (const UserDefaultsError& e) {
            throw UpdaterDefaultsError(e.what());
        }
    }
    void setData(const QString& key, const QByteArray& value) override {
        try {
            defaults_->setData(key, value);
        } catch (const UserDefaultsError& e) {
            throw UpdaterDefaultsError(e.what());
        }
    }

private:
    std::shared_ptr<UserDefaults> defaults_;
};

} // namespace

std::unique_ptr<UpdaterService> makeStandardUpdaterService() {
    return std::make_unique<StandardUpdaterService>(
        vimoUpdaterConfiguration(), std::make_shared<UpdaterUserDefaults>(std::make_shared<FileUserDefaults>()));
}

CompositionRoot::CompositionRoot() : CompositionRoot(Options{}) {}

CompositionRoot::CompositionRoot(Options options)
    : options_(std::move(options)), clock_(options_.clock ? *options_.clock : SystemClock::shared()) {
    // 1-3. Thumbnails, the preparation cache, the date provider.
    thumbnails_ = std::make_unique<ThumbnailCache>(kThumbnailCostLimit,
                                                   std::make_shared<PurgeableThumbnailStorage>(kThumbnailCostLimit));
    preparationCache_ = std::make_unique<ClipboardPreparationCache>();
    appInstalls_ = std::make_unique<WorkspaceAppInstallChecker>();
    appIcons_ = std::make_unique<DesktopAppIcons>();

    // 4-5. Throw-away stores of earlier launches go before the history opens; then the data folder.
    EngineDirectories::removeStaleFallbackStores();
    dataDirectory_ = EngineDirectories::makeDataDirectory(options_.isUITesting);

    // 6. Settings, before anything that reads them.
    settings_ = std::make_unique<SettingsStore>(std::make_shared<FileUserDefaults>());

    // 7-9. The key store by the code signature, and the one vault.
    isTeamSigned_ = options_.signing.isTeamSigned();
    auto keyStore = KeyStoreChoice::choose(options_.signing, dataDirectory_,
                                           [] { return std::make_shared<KeychainStore>(bundleIdentifier()); });
    vault_ = std::make_unique<CryptoVault>(std::move(keyStore));

    // 10. Secrets and probes.
    scanner_ = std::make_unique<SecretScanner>(SecretRules::all(), kScanLimitBytes);
    redactor_ = std::make_unique<Redactor>();
    if (options_.makeAccessibility)
        accessibility_ = options_.makeAccessibility();
    if (!accessibility_)
        accessibility_ = std::make_unique<AccessibilityPermission>();
    secureInput_ = std::make_unique<SecureInputMonitor>();
    authenticator_ = std::make_unique<BiometricAuthenticator>();

    // 11. The history, or a throw-away one when it cannot be opened.
    OpenedHistory opened = HistoryOpening::openHistory(dataDirectory_, [this](const QString& directory) {
        auto store = std::make_shared<HistoryStore>(directory, *vault_, dateProvider_);
        const bool recovered = store->recoveredFromCorruption();
        return std::pair<std::shared_ptr<HistoryStoring>, bool>(std::move(store), recovered);
    });
    history_ = std::move(opened.store);
    recoveredFromCorruption_ = opened.recoveredFromCorruption;
    startupError_ = opened.errorText;
    // Damage met later is recovered by the store on whichever thread met it; the shell hears of it here.
    if (auto* store = dynamic_cast<HistoryStore*>(history_.get()))
        connect(store, &HistoryStore::historyWasReset, this, &CompositionRoot::historyWasReset, Qt::QueuedConnection);

    // 12-13. The clipboard and the frontmost application.
    pasteboard_ = std::make_unique<SystemPasteboard>(clock_);
    windowResolver_ = std::make_unique<WindowApplicationResolver>(bundleIdentifier());
    activeWindows_ = std::make_unique<ActiveWindowWatcher>(
        [resolver = windowResolver_.get()](const WindowOwner& owner) { return resolver->resolve(owner); });
    frontmost_ = std::make_unique<FrontmostAppTracker>(bundleIdentifier(), activeWindows_.get(),
                                                       activeWindows_->currentApplication(), dateProvider_);

    // 14-15. Cleaning and preparing, sharing one regular-expression budget.
    auto monotonic = std::make_shared<SystemMonotonicTime>();
    RegexBudget budget(monotonic, kRegexBudgetSeconds);
    cleaner_ = std::make_unique<TextCleaner>(TrackingParameterStripper{}, CustomRuleApplier{budget}, budget);
    sanitizer_ = std::make_unique<RichTextSanitizer>();
    bundler_ = std::make_unique<BundleFormatter>();
    preparer_ = std::make_unique<PastePreparer>(*cleaner_, *sanitizer_, *scanner_, *redactor_, *bundler_,
                                                QTimeZone::systemTimeZone());

    // 16. The paste keystroke, on the V of the current layout.
    keyboardLayout_ = std::make_unique<SystemKeyboardLayout>();
    vKeyResolver_ = std::make_unique<VKeyCodeResolver>(*keyboardLayout_);
    keyLedger_ = std::make_unique<KeyEventLedger>();
    keyPoster_ = std::make_unique<KeyEventPoster>(*vKeyResolver_, *keyLedger_, clock_);

    // 17-18. Paste service and the Ctrl+V interceptor (no tap yet).
    pasteService_ =
        std::make_unique<PasteService>(*history_, *pasteboard_, *preparer_, *frontmost_, *accessibility_, *keyPoster_,
                                       *authenticator_, *settings_, *preparationCache_, clock_);
    // The panel's pastes are prepared on the pool: a custom rule running into its budget never stalls the panel.
    pasteService_->preparationExecutor = [](std::function<void()> work) {
        QThreadPool::globalInstance()->start(std::move(work));
    };
    PasteInterceptor::Hooks hooks;
    QPointer<CompositionRoot> self(this);
    hooks.onRedacted = [self](qint64 count) {
        if (self)
            emit self->redacted(count);
    };
    hooks.isOwnWindowKey = [] { return QApplication::activeWindow() != nullptr; };
    hooks.isRemoteKeyboardProcess = [](qint64 pid) {
        return KVMDetector::isRemoteKeyboardProcess(pid, [](qint64 p) { return SystemProcessLister::process(p); });
    };
    // A swap is put back only after the target fetched what it wrote (or the wait ran out).
    hooks.wasClipboardRead = [pasteboard = pasteboard_.get()](qint64 changeCount) {
        return pasteboard->wasWriteFetched(changeCount);
    };
    interceptor_ = std::make_unique<PasteInterceptor>(
        *pasteService_, *preparationCache_, *pasteboard_, *frontmost_, *secureInput_, *settings_, *keyPoster_, clock_,
        UnpreparedClipboardGuard(scanner_.get(), redactor_.get()),
        [this]() -> std::unique_ptr<KeyEventTapping> {
            return std::make_unique<PasteEventTap>(*vKeyResolver_, *keyLedger_, clock_);
        },
        [this] { return qint64(vKeyResolver_->keyCode()); }, std::move(hooks));
    // The tap holds a late Ctrl+V back while a protected application is in front. Told on the watcher's thread,
    // after the tracker (subscribed first) has recorded the activation.
    activeWindows_->subscribe([refresh = interceptor_->holdRefresher()](const std::optional<AppRef>&) { refresh(); });

    // 19-20. Text recognition and the capture pipeline.
    recognizer_ = std::make_unique<TesseractTextRecognizer>();
    idleTime_ = std::make_unique<SystemIdleTime>();
    ocr_ = std::make_unique<OCRIndexer>(*history_, *recognizer_, *idleTime_, *settings_, clock_);
    pipeline_ = std::make_unique<CapturePipeline>(
        *pasteboard_, *frontmost_, *settings_, *history_, *scanner_, *redactor_, dateProvider_,
        [](const QString& bundleID) { return SystemAppNameResolver::name(bundleID); });

    // 21-22. Clipboard access and the capture coordinator with its poll loop.
    pasteboardPrivacy_ = std::make_unique<SystemPasteboardPrivacy>();
    capture_ = std::make_unique<CaptureCoordinator>(*pasteboard_, *pipeline_, *history_, *preparationCache_, *preparer_,
                                                    *pasteService_, *settings_, *frontmost_, *pasteboardPrivacy_,
                                                    *idleTime_, ocr_.get(), clock_);

    // 23-27. Retention, the sharing-tool detector, the login item and the update service.
    retention_ = std::make_unique<RetentionManager>(*history_, *settings_, dateProvider_, clock_, kRetentionDebounce);
    // This SQLite has no secure delete for the full-text index, so the program merges removed text out itself.
    if (auto* store = dynamic_cast<HistoryStore*>(history_.get()))
        textPurger_ = std::make_unique<DeletedTextPurger>(*store, clock_, *idleTime_);
    kvm_ = std::make_unique<KVMDetector>([] { return SystemProcessLister::runningProcesses(); });
    appList_ = std::make_unique<AppListProvider>();
    loginItem_ = std::make_unique<LaunchAtLogin>();
    if (isTeamSigned_ && options_.makeTeamUpdater)
        updater_ = options_.makeTeamUpdater();
    if (!updater_)
        updater_ = std::make_unique<StubUpdaterService>();

    // 28.
    start();
}

CompositionRoot::~CompositionRoot() {
    shutDown();
    permissionTimer_.cancel();
    // Background work (a retention pass, a purge slice, a preparation, a recognition that has been told to stop)
    // holds references into the services below; let it finish before they go.
    QThreadPool::globalInstance()->waitForDone();
    QObject::disconnect(settingsSubscription_);
}

void CompositionRoot::start() {
    QPointer<CompositionRoot> self(this);
    // Capture hears every settings change after the one current now.
    auto first = std::make_shared<bool>(true);
    settingsSubscription_ = settings_->subscribe(this, [self, first](const VimoSettings&) {
        if (*first) {
            *first = false;
            return;
        }
        if (!self)
            return;
        // Settings may change on any thread; the coordinator lives on the GUI thread.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self && self->capture_)
                    self->capture_->settingsDidChange();
            },
            Qt::AutoConnection);
        // The protected applications may have changed. Queued: the hold reads the settings, whose lock is held here.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self && self->interceptor_)
                    self->interceptor_->refreshHoldOnTimeout();
            },
            Qt::QueuedConnection);
    });

    retention_->start();
    if (textPurger_)
        textPurger_->start();

    pasteboardAccess_ = pasteboardPrivacy_->access();
    capture_->setPasteboardAccess(pasteboardAccess_);
    capture_->watcher().start();

    refreshPermissions();
    schedulePermissionCheck();

    if (isTeamSigned_) {
        updater_->start();
        logUpdateEvents();
    }
}

void CompositionRoot::schedulePermissionCheck() {
    QPointer<CompositionRoot> self(this);
    permissionTimer_ = clock_.schedule(kPermissionInterval, this, [self] {
        if (!self || self->shutDown_)
            return;
        self->refreshPermissions();
        self->schedulePermissionCheck();
    });
}

void CompositionRoot::refreshPermissions() {
    if (shutDown_)
        return;
    pasteboardAccess_ = pasteboardPrivacy_->access();
    capture_->setPasteboardAccess(pasteboardAccess_);
    // Once a tap works it stays, even if the X server later stops offering what it needs; nor is it asked then.
    if (!interceptor_->isTapRunning() && accessibility_->isTrusted()) {
        if (interceptor_->start())
            qCInfo(lcApp, "Ctrl+V event tap installed");
    }
}

bool CompositionRoot::isEventTapInstalled() const {
    return interceptor_ && interceptor_->isTapRunning();
}

AccessibilityGrantFlow& CompositionRoot::accessibilityGrant() {
    if (!accessibilityGrant_) {
        // X11 has no permission page to send the user to: the grant needs only the X server's extensions.
        accessibilityGrant_ = std::make_unique<AccessibilityGrantFlow>(
            *accessibility_, [] { qCInfo(lcApp, "Nothing to grant: keys are posted and read through the X server"); });
    }
    return *accessibilityGrant_;
}

void CompositionRoot::logUpdateEvents() {
    updater_->events()->listen(
        this, [](const UpdaterEvent& event) { qCInfo(lcApp, "%s", qUtf8Printable(event.description())); });
}

void CompositionRoot::restorePendingClipboard() {
    if (interceptor_)
        interceptor_->restorePendingClipboard();
}

void CompositionRoot::shutDown() {
    if (shutDown_)
        return;
    shutDown_ = true;
    permissionTimer_.cancel();
    if (textPurger_)
        textPurger_->stop();
    if (interceptor_) {
        interceptor_->stopTap();
        interceptor_->restorePendingClipboard();
    }
    if (capture_)
        capture_->stop();
    // What we own on the clipboard (a restored clip, a pasted one) stays with the desktop's clipboard manager.
    if (pasteboard_ && pasteboard_->ownsClipboard())
        pasteboard_->saveToClipboardManager();
}

} // namespace vimo
