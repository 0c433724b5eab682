#pragma once

#include "BelorUpdater/Public/UpdaterService.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <memory>

namespace vimo {

// The model of the update preferences form: the automatic-check switch, when a check was last asked for, and a
// check on demand, all read from and sent to the update service. It keeps nothing of its own but the formatter.
class UpdatePreferencesViewModel final {
public:
    // Dates in the user's locale and time zone.
    explicit UpdatePreferencesViewModel(UpdaterService& updater);
    UpdatePreferencesViewModel(UpdaterService& updater, const QLocale& locale, const QTimeZone& timeZone);
    ~UpdatePreferencesViewModel();

    UpdatePreferencesViewModel(const UpdatePreferencesViewModel&) = delete;
    UpdatePreferencesViewModel& operator=(const UpdatePreferencesViewModel&) = delete;

    bool automaticallyChecks() const { return updater_.automaticallyChecks(); }
    void setAutomaticallyChecks(bool value) { updater_.setAutomaticallyChecks(value); }
    // "Never" before the first check of this process, else the date in the medium date and short time style.
    QString lastCheckedDescription() const;
    void checkNow() { updater_.checkForUpdates(); }

private:
    class Formatter;

    UpdaterService& updater_;
    std::unique_ptr<Formatter> formatter_;
};

} // namespace vimo
