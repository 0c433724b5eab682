/*
 * Creates the pane models from the services handed in, leaving out those whose services are
 * missing. The settings store and login item must be set, as both are dereferenced unchecked.
 */
#include "Views/Settings/Logic/SettingsModels.h"

namespace vimo {

SettingsModels::SettingsModels(const SettingsDependencies& deps, QObject* parent) : QObject(parent) {
    general_ = std::make_unique<GeneralSettingsModel>(*deps.settings, *deps.loginItem);
    if (deps.history)
        history_ = std::make_unique<HistorySettingsModel>(*deps.settings, *deps.history);
    // One missing service of these four leaves advanced_ null.
    if (deps.accessibility && deps.pasteboardPrivacy && deps.kvm && deps.router)
        advanced_ = std::make_unique<AdvancedSettingsModel>(*deps.settings, *deps.accessibility,
                                                            *deps.pasteboardPrivacy, *deps.kvm, *deps.router);
    // Static, so the provider stays valid after the constructor returns.
    static const SystemDateProvider systemDates;
    about_ = std::make_unique<AboutSettingsModel>(AboutSettingsModel::programInfo(), systemDates, QCalendar());
}

SettingsModels::~SettingsModels() = default;

} // namespace vimo
