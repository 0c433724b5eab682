#pragma once

#include "BelorDesign/Utilities/LoginItemManaging.h"
#include "BelorUpdater/Public/UpdaterConfiguration.h"
#include "BelorUpdater/Public/UpdaterService.h"
#include "Core/Clock.h"
#include "Engine/Secrets/CodeSigningInfo.h"
#include "Models/PasteboardAccessState.h"
#include "Protocols/DateProviding.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vimo {

class AccessibilityChecking;
class AccessibilityGrantFlow;
class ActiveWindowWatcher;
class AppIconProviding;
class AppInstallChecking;
class AppListing;
class BundleFormatter;
class CaptureCoordinator;
class CapturePipeline;
class ClipboardPreparationCache;
class CryptoVault;
class FrontmostAppTracker;
class HistoryStoring;
class KVMDetecting;
class KeyEventLedger;
class KeyEventPoster;
class OCRIndexer;
class PasteInterceptor;
class PastePreparer;
class PasteService;
class PasteboardPrivacyChecking;
class Authenticating;
class Redactor;
class RetentionManager;
class RichTextSanitizer;
class SecretScanner;
class SecureInputChecking;
class SettingsStore;
class SystemIdleTime;
class DeletedTextPurger;
class SystemKeyboardLayout;
class SystemPasteboard;
class TesseractTextRecognizer;
class TextCleaner;
class ThumbnailCache;
class VKeyCodeResolver;
class WindowApplicationResolver;

// The product's update feed and signing key, for the framework-backed service of team-signed builds.
const UpdaterConfiguration& vimoUpdaterConfiguration();
// The framework-backed update service over the product's configuration and the program's user defaults.
std::unique_ptr<UpdaterService> makeStandardUpdaterService();

// The one place where the program's long-lived services are made. The constructor builds every service in a fixed
// order, each from what the earlier steps built, and ends by starting them: capture, retention, the permission
// checks every 3 s and, once the X server offers what the Ctrl+V grab needs, the event tap. GUI thread only.
class CompositionRoot final : public QObject {
    Q_OBJECT
public:
    static constexpr double kPermissionInterval = 3.0;
    static constexpr qint64 kThumbnailCostLimit = 16'777'216;
    static constexpr qsizetype kScanLimitBytes = 65'536;
    static constexpr double kRegexBudgetSeconds = 0.1;
    static constexpr double kRetentionDebounce = 5.0;

    struct Options {
        // Which key store and update service the build gets; the running program's signature by default.
        CodeSigningInfo signing = CodeSigningInfo::current();
        bool isUITesting = false;
        Clock* clock = nullptr; // the production clock when absent
        // The Accessibility check; the X server's own answer when absent.
        std::function<std::unique_ptr<AccessibilityChecking>()> makeAccessibility;
        // The update service of team-signed builds; when it gives none, the stub serves them too.
        std::function<std::unique_ptr<UpdaterService>()> makeTeamUpdater = makeStandardUpdaterService;
    };

    CompositionRoot();
    explicit CompositionRoot(Options options);
    ~CompositionRoot() override;

    CompositionRoot(const CompositionRoot&) = delete;
    CompositionRoot& operator=(const CompositionRoot&) = delete;

    // Re-reads the clipboard-access state and installs the Ctrl+V tap when it can and none is working yet. Called
    // by the permission timer, and by the shell before it shows the panel.
    void refreshPermissions();

    // The quit sequence's engine half: the tap stops and goes, a pending swap is put back, capture stops, and the
    // clipboard we own is handed to the desktop's clipboard manager. Safe to call twice.
    void shutDown();
    // Puts back the clipboard a Ctrl+V swap replaced, if one is pending.
    void restorePendingClipboard();

    SettingsStore& settings() const { return *settings_; }
    HistoryStoring& history() const { return *history_; }
    ThumbnailCache& thumbnails() const { return *thumbnails_; }
    SystemPasteboard& pasteboard() const { return *pasteboard_; }
    FrontmostAppTracker& frontmost() const { return *frontmost_; }
    AccessibilityChecking& accessibility() const { return *accessibility_; }
    AccessibilityGrantFlow& accessibilityGrant();
    SecureInputChecking& secureInput() const { return *secureInput_; }
    Authenticating& authenticator() const { return *authenticator_; }
    SecretScanner& scanner() const { return *scanner_; }
    Redactor& redactor() const { return *redactor_; }
    TextCleaner& cleaner() const { return *cleaner_; }
    PastePreparer& preparer() const { return *preparer_; }
    ClipboardPreparationCache& preparationCache() const { return *preparationCache_; }
    PasteService& pasteService() const { return *pasteService_; }
    KeyEventPoster& keyPoster() const { return *keyPoster_; }
    PasteInterceptor& interceptor() const { return *interceptor_; }
    // Absent until the capture coordinator is part of the build.
    CaptureCoordinator* capture() const { return capture_.get(); }
    CapturePipeline& pipeline() const { return *pipeline_; }
    RetentionManager& retention() const { return *retention_; }
    KVMDetecting& kvm() const { return *kvm_; }
    // The installed applications for the settings window's choosers, whether one is still installed, its icon.
    AppListing& appList() const { return *appList_; }
    AppInstallChecking& appInstalls() const { return *appInstalls_; }
    AppIconProviding& appIcons() const { return *appIcons_; }
    LoginItemManaging& loginItem() const { return *loginItem_; }
    UpdaterService& updater() const { return *updater_; }
    PasteboardPrivacyChecking& pasteboardPrivacy() const { return *pasteboardPrivacy_; }
    const DateProviding& dateProvider() const { return dateProvider_; }
    bool isTeamSigned() const { return isTeamSigned_; }
    bool recoveredFromCorruption() const { return recoveredFromCorruption_; }
    const std::optional<QString>& startupError() const { return startupError_; }
    const QString& dataDirectory() const { return dataDirectory_; }
    // The access state as last read by refreshPermissions(); the capture coordinator holds it once it exists.
    PasteboardAccessState pasteboardAccess() const { return pasteboardAccess_; }
    bool isEventTapInstalled() const;

signals:
    // Secrets the Ctrl+V interceptor redacted in one swap; the shell shows the count beside the pointer.
    void redacted(qint64 count);
    // The history met damage while running and was replaced by a fresh one (on the GUI thread).
    void historyWasReset();

private:
    void start();
    void schedulePermissionCheck();
    void logUpdateEvents();

    Options options_;
    Clock& clock_;
    SystemDateProvider dateProvider_;
    QString dataDirectory_;
    bool isTeamSigned_ = false;
    bool recoveredFromCorruption_ = false;
    std::optional<QString> startupError_;
    PasteboardAccessState pasteboardAccess_ = PasteboardAccessState::allowed;
    bool shutDown_ = false;

    std::unique_ptr<ThumbnailCache> thumbnails_;
    std::unique_ptr<ClipboardPreparationCache> preparationCache_;
    std::unique_ptr<AppInstallChecking> appInstalls_;
    std::unique_ptr<AppIconProviding> appIcons_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<CryptoVault> vault_;
    std::unique_ptr<SecretScanner> scanner_;
    std::unique_ptr<Redactor> redactor_;
    std::unique_ptr<AccessibilityChecking> accessibility_;
    std::unique_ptr<SecureInputChecking> secureInput_;
    std::unique_ptr<Authenticating> authenticator_;
    std::shared_ptr<HistoryStoring> history_;
    std::unique_ptr<SystemPasteboard> pasteboard_;
    std::unique_ptr<WindowApplicationResolver> windowResolver_;
    std::unique_ptr<ActiveWindowWatcher> activeWindows_;
    std::unique_ptr<FrontmostAppTracker> frontmost_;
    std::unique_ptr<TextCleaner> cleaner_;
    std::unique_ptr<RichTextSanitizer> sanitizer_;
    std::unique_ptr<BundleFormatter> bundler_;
    std::unique_ptr<PastePreparer> preparer_;
    std::unique_ptr<SystemKeyboardLayout> keyboardLayout_;
    std::unique_ptr<VKeyCodeResolver> vKeyResolver_;
    std::unique_ptr<KeyEventLedger> keyLedger_;
    std::unique_ptr<KeyEventPoster> keyPoster_;
    std::unique_ptr<PasteService> pasteService_;
    std::unique_ptr<PasteInterceptor> interceptor_;
    std::unique_ptr<TesseractTextRecognizer> recognizer_;
    std::unique_ptr<SystemIdleTime> idleTime_;
    std::unique_ptr<OCRIndexer> ocr_;
    std::unique_ptr<CapturePipeline> pipeline_;
    std::unique_ptr<PasteboardPrivacyChecking> pasteboardPrivacy_;
    std::unique_ptr<CaptureCoordinator> capture_;
    std::unique_ptr<RetentionManager> retention_;
    std::unique_ptr<DeletedTextPurger> textPurger_; // removes deleted text from the full-text index while idle
    std::unique_ptr<KVMDetecting> kvm_;
    std::unique_ptr<AppListing> appList_;
    std::unique_ptr<LoginItemManaging> loginItem_;
    std::unique_ptr<UpdaterService> updater_;
    std::unique_ptr<AccessibilityGrantFlow> accessibilityGrant_;
    QMetaObject::Connection settingsSubscription_;
    TimerHandle permissionTimer_;
};

} // namespace vimo
