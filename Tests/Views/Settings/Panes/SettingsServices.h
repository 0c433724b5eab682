/*
 * Owns a set of fake services and hands out a SettingsDependencies that refers to them, so a test
 * can build a window from deps() and then steer or inspect it through the same members.
 */
#pragma once

#include "../AppLists/AppListFakes.h"
#include "BelorUpdater/StubUpdaterService.h"
#include "Fakes/FakeUserDefaults.h"
#include "Fakes/SettingsFakes.h"
#include "PaneFakes.h"
#include "Store/SettingsStore.h"
#include "Views/Settings/Logic/SettingsDependencies.h"

#include <memory>

namespace vimo::test {

// Every service a settings window asks for, as fakes over a store on user defaults that count writes.
struct SettingsServices {
    std::shared_ptr<FakeUserDefaults> defaults = std::make_shared<FakeUserDefaults>();
    // Built from defaults, so it must stay declared after it: members are initialised in
    // declaration order.
    SettingsStore store{defaults};
    FakeLoginItem login;
    std::shared_ptr<FakeHotkeyStore> hotkeys = std::make_shared<FakeHotkeyStore>();
    StubUpdaterService updater;
    FakeAppListing listing;
    FakeInstallChecker installed;
    AllowlistHistory history;

    // Most entries are raw pointers into this object, which therefore has to outlive the window
    // and stay where it is. The hotkey factory holds its own shared pointer and returns the same
    // store on each call.
    SettingsDependencies deps() {
        SettingsDependencies d;
        d.settings = &store;
        d.loginItem = &login;
        d.updater = &updater;
        d.appList = &listing;
        d.appInstalls = &installed;
        d.history = &history;
        d.makeHotkeyStore = [h = hotkeys] { return h; };
        return d;
    }
};

} // namespace vimo::test
