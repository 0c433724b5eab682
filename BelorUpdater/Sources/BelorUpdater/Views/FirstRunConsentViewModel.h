#pragma once

#include "BelorUpdater/Backend/UpdaterDefaultsFlag.h"
#include "BelorUpdater/Public/UpdaterDefaults.h"

#include <QString>
#include <memory>

namespace vimo {

// Asks once whether the host may look for updates by itself, and keeps the answer in the defaults. It does not
// tell the update service: the service reads the stored choice when it next starts or is asked.
class FirstRunConsentViewModel final {
public:
    FirstRunConsentViewModel(std::shared_ptr<UpdaterDefaults> defaults, QString appName);

    const QString& appName() const { return appName_; }
    // The application name goes in as it is, with nothing trimmed or quoted.
    QString title() const;
    QString body() const;
    static QString declineLabel() { return QStringLiteral("No"); }
    static QString acceptLabel() { return QStringLiteral("Yes, Automatically"); }

    // Stores the choice, then that it was made. When the choice cannot be stored, nothing is marked as answered,
    // so the question comes again; false then.
    bool acceptOrDecline(bool allowAutomaticChecks);
    // True until an answer was recorded; also when the record cannot be read.
    bool shouldShow() const { return !recorded_.read(); }

private:
    QString appName_;
    UpdaterDefaultsFlag choice_;
    UpdaterDefaultsFlag recorded_;
};

} // namespace vimo
