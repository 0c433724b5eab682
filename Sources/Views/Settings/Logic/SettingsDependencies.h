#pragma once

#include <functional>
#include <memory>

namespace vimo {

class AccessibilityChecking;
class AppIconProviding;
class AppInstallChecking;
class AppListing;
class AppRouting;
class Clock;
class DateProviding;
class HistoryStoring;
class HotkeyStoring;
class KVMDetecting;
class LoginItemManaging;
class PasteboardPrivacyChecking;
class SettingsStore;
class TextCleaning;
class UpdaterService;

// The services the settings window is handed. The application delegate fills a new record for every window it
// builds; the window keeps its copy for its lifetime. The services belong to the composition root and outlive the
// window. A test leaves out what the panes it shows do not use.
struct SettingsDependencies {
    SettingsStore* settings = nullptr;
    HistoryStoring* history = nullptr;
    const TextCleaning* cleaner = nullptr;
    AppListing* appList = nullptr;
    const AppInstallChecking* appInstalls = nullptr;
    AppIconProviding* appIcons = nullptr; // none: chips and pickers show letter tiles
    const KVMDetecting* kvm = nullptr;
    AccessibilityChecking* accessibility = nullptr;
    const PasteboardPrivacyChecking* pasteboardPrivacy = nullptr;
    LoginItemManaging* loginItem = nullptr;
    AppRouting* router = nullptr;
    const DateProviding* dateProvider = nullptr;
    Clock* clock = nullptr; // none: the system clock
    UpdaterService* updater = nullptr;
    bool isTeamSigned = false;
    // A new store over the global shortcut registry's "togglePanel", for each General pane that shows the hotkey.
    std::function<std::shared_ptr<HotkeyStoring>()> makeHotkeyStore;
};

} // namespace vimo
