#include "Views/Settings/Logic/SettingsModels.h"

namespace vimo {

SettingsModels::SettingsModels(const SettingsDependencies& deps, QObject* parent) : QObject(parent) {
    general_ = std::make_unique<GeneralSettingsModel>(*deps.settings, *deps.loginItem);
    static const SystemDateProvider systemDates;
    about_ = std::make_unique<AboutSettingsModel>(AboutSettingsModel::programInfo(), systemDates, QCalendar());
}

SettingsModels::~SettingsModels() = default;

} // namespace vimo
