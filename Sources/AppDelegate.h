#pragma once

#include "CompositionRoot.h"
#include "Protocols/AppServices.h"
#include "Views/MenuBar/Logic/StatusMenu.h"
#include "Views/Panel/Logic/HUDController.h"
#include "Views/Panel/Logic/PanelStatus.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QMessageBox;

namespace vimo {

class StatusItemController;
class StatusTrayBackend;
class FocusHandoff;
class PanelController;
class PanelViewModel;
class WindowRouter;
class GlobalKeyGrabbing;
class GlobalShortcutRegistry;
class UserDefaults;
struct SettingsDependencies;

// The one long-lived user-interface object: at launch it builds the composition root, applies Dock visibility,
// reports a damaged or unopenable history and honours the first-run state; at quit it runs the quit sequence.
// The panel, the HUD, the status item, the hotkey and the settings and first-run windows hang off it as they
// arrive. It is the program's router: the panel, the settings and the first-run window open windows through it.
// GUI thread only.
class AppDelegate final : public QObject, public AppRouting {
    Q_OBJECT
public:
    struct Options {
        CompositionRoot::Options root;
        QStringList arguments;
        // The tray the status item lives in; the desktop's own when absent.
        std::function<std::unique_ptr<StatusTrayBackend>()> makeStatusTray = {};
    };

    AppDelegate();
    // `hudPresenter` shows the HUD's notices; the real HUD window when absent.
    explicit AppDelegate(Options options, std::unique_ptr<HUDPresenting> hudPresenter = nullptr);
    ~AppDelegate() override;

    // The launch sequence; runs once.
    void applicationDidFinishLaunching();
    // The quit sequence; runs once, whoever asks first (the menu, a signal, logout, the application's end).
    void applicationWillTerminate();
    // The session asks to save before logging out (which may still be cancelled): a pending clipboard swap is put
    // back so the user's own clipboard is what outlives the session.
    void sessionWillEnd();
    // Closing a window never ends the program.
    static bool applicationShouldTerminateAfterLastWindowClosed() { return false; }

    // Shows the panel when it is hidden, hides it when it is shown. `eventTime` is the server time of the input
    // event that asked (the hotkey's press), 0 when there was none.
    void togglePanel(quint32 eventTime = 0);
    // What the panel's banners read, taken fresh at each call; all clear before the launch.
    PanelStatus panelStatus() const;
    // Shows the panel; nothing changes when it is shown already.
    void showPanel();
    // The known arguments a second start handed over: "--open-settings" opens the settings window (at the section
    // after "--settings-section"), anything else shows the panel, as a click on the status item would. Arguments
    // that arrive during the launch are acted on when it is done; the latest wins.
    void handleSecondStart(const QStringList& arguments);

    // AppRouting; nothing happens before the launch.
    void openSettings(std::optional<SettingsSection> section) override;
    void openOnboarding() override;
    void openPasteboardPrivacySettings() override;
    void requestAccessibility() override;

    // One notice at a time beside the pointer: the panel's copies and redactions, the Ctrl+V swap's redactions.
    HUDController& hud() const { return *hud_; }

    // The icon in the tray and its menu: the menu's entries for the present capture status, the action of each,
    // and the icon recomputed from the services (after every change that shows on it and every 2 s).
    StatusItemController* statusItem() const { return statusItem_.get(); }
    QList<StatusMenuItem> makeStatusMenu() const;
    void performStatusMenuAction(StatusMenuAction action);
    void refreshStatusIcon();
    static constexpr double kIconRefreshInterval = 2.0;

    CompositionRoot* root() const { return root_.get(); }
    // The panel's state and its window; set at launch.
    PanelViewModel* panelViewModel() const { return panelViewModel_.get(); }
    PanelController* panelController() const { return panelController_.get(); }
    // The global shortcuts ("togglePanel"), for the views that record one; set at launch.
    GlobalShortcutRegistry* shortcuts() const { return shortcuts_.get(); }
    bool hasLaunched() const { return launched_; }
    bool hasTerminated() const { return terminated_; }

    // The texts of the one launch alert, when the history asks for one.
    struct LaunchAlert {
        QString title;
        QString message;
        friend bool operator==(const LaunchAlert&, const LaunchAlert&) = default;
    };
    static std::optional<LaunchAlert> launchAlert(const std::optional<QString>& startupError,
                                                  bool recoveredFromCorruption);

signals:
    // After the launch sequence, alerts dismissed included.
    void launched();

private:
    void buildPanel();
    void buildStatusItem();
    void observe();
    void registerHotkey();
    void applyDockVisibility();
    void handleLaunch();
    void showLaunchAlert(const LaunchAlert& alert);
    void buildRouter();
    void menuOpenPanel();
    void menuTogglePause();
    void postStatusIconRefresh();
    void scheduleIconRefresh();
    // What a new settings window is handed: the root's services, this delegate as router, the panel hotkey.
    SettingsDependencies settingsDependencies();
    void tell(const QString& title, const QString& text);
    static QMessageBox* makeAlert(const LaunchAlert& alert);
    // A history replaced while running: the launch's "History Was Reset" alert, without waiting for it.
    void showResetAlert();
    void showNotice(const PanelNotice& notice);

    Options options_;
    std::unique_ptr<HUDPresenting> hudPresenter_;
    std::unique_ptr<HUDController> hud_;
    std::unique_ptr<CompositionRoot> root_;
    std::unique_ptr<WindowRouter> router_;
    std::unique_ptr<StatusItemController> statusItem_;
    TimerHandle iconTimer_;
    std::unique_ptr<FocusHandoff> focusHandoff_;
    std::unique_ptr<PanelViewModel> panelViewModel_;
    std::unique_ptr<PanelController> panelController_;
    QPointer<QMessageBox> note_;
    bool launched_ = false;
    bool terminated_ = false;
    bool lastShowInDock_ = false;
    QPointer<QMessageBox> resetAlert_; // while shown, further resets add no second one
    std::unique_ptr<UserDefaults> shortcutDefaults_;
    std::unique_ptr<GlobalKeyGrabbing> keyGrabber_;
    std::unique_ptr<GlobalShortcutRegistry> shortcuts_;
    std::optional<QStringList> pendingSecondStart_;
};

} // namespace vimo
