/*
 * Words the consent question around the application's name and stores the answer as two flags.
 */
#include "BelorUpdater/Views/FirstRunConsentViewModel.h"

namespace vimo {

FirstRunConsentViewModel::FirstRunConsentViewModel(std::shared_ptr<UpdaterDefaults> defaults, QString appName)
    : appName_(std::move(appName)), choice_(defaults, UpdaterDefaultsKeys::automaticallyChecks()),
      recorded_(defaults, UpdaterDefaultsKeys::firstRunConsentRecorded()) {}

QString FirstRunConsentViewModel::title() const {
    return QStringLiteral("Keep ") + appName_ + QStringLiteral(" up to date automatically?");
}

QString FirstRunConsentViewModel::body() const {
    return appName_ + QStringLiteral(" can check for updates in the background and install them the next time you "
                                     "quit the app. You can change this later in Settings.");
}

bool FirstRunConsentViewModel::acceptOrDecline(bool allowAutomaticChecks) {
    // The order matters: with recorded_ written first, a failed choice would still count as
    // answered. If only the second write fails, the choice stays stored and false is returned.
    if (!choice_.write(allowAutomaticChecks))
        return false;
    return recorded_.write(true);
}

} // namespace vimo
