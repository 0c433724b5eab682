#include "Views/Settings/Logic/SettingsModels.h"

#include "Core/Clock.h"

namespace vimo {

SettingsModels::SettingsModels(const SettingsDependencies& deps, QObject* parent) : QObject(parent), deps_(deps) {
    general_ = std::make_unique<GeneralSettingsModel>(*deps.settings, *deps.loginItem);
    if (deps.history)
        history_ = std::make_unique<HistorySettingsModel>(*deps.settings, *deps.history);
    if (deps.accessibility && deps.pasteboardPrivacy && deps.kvm && deps.router)
        advanced_ = std::make_unique<AdvancedSettingsModel>(*deps.settings, *deps.accessibility,
                                                            *deps.pasteboardPrivacy, *deps.kvm, *deps.router);
    static const SystemDateProvider systemDates;
    about_ = std::make_unique<AboutSettingsModel>(AboutSettingsModel::programInfo(), systemDates, QCalendar());
}

SettingsModels::~SettingsModels() = default;

PrivacySettingsModel& SettingsModels::privacy() {
    if (!privacy_)
        privacy_ =
            std::make_unique<PrivacySettingsModel>(*deps_.settings, *deps_.appList, *deps_.appInstalls, deps_.history);
    return *privacy_;
}

PasteSettingsModel& SettingsModels::paste() {
    if (!paste_)
        paste_ = std::make_unique<PasteSettingsModel>(*deps_.settings, *deps_.appList, *deps_.appInstalls,
                                                      deps_.clock ? *deps_.clock : SystemClock::shared());
    return *paste_;
}

CleanupSettingsModel& SettingsModels::cleanup() {
    if (!cleanup_)
        cleanup_ = std::make_unique<CleanupSettingsModel>(*deps_.settings, *deps_.appList);
    return *cleanup_;
}

} // namespace vimo
