#pragma once

#include "Views/Settings/Logic/PrivacySettingsModel.h"

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace vimo {

class AppIconProviding;
class AppListChips;
class BelorToggle;
class ChoicePickerBase;

// The Privacy pane: the protected and ignored applications as chips, how long secrets stay, the password
// detectors, items from password managers, the clips marked as not secret, and screen sharing, whose switch X11
// cannot honour (shown off and disabled; the stored value is kept). Controls write only what the user changes.
class PrivacySettingsView final : public QWidget {
    Q_OBJECT
public:
    PrivacySettingsView(PrivacySettingsModel& model, AppIconProviding* icons, QWidget* parent = nullptr);

    AppListChips* protectedApps() const { return protected_; }
    AppListChips* ignoredApps() const { return ignored_; }

    static QString keepConcealedCaption(bool on);
    static QString screenSharingCaption();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    PrivacySettingsModel& model_;
    AppListChips* protected_;
    AppListChips* ignored_;
    ChoicePickerBase* forgetAfter_;
    BelorToggle* detectPasswords_;
    BelorToggle* detectLikely_;
    BelorToggle* keepConcealed_;
    QLabel* keepConcealedCaption_;
    QLabel* allowlistCount_;
    QAbstractButton* allowlistReset_;
    QLabel* allowlistError_;
    BelorToggle* hideFromSharing_;
};

} // namespace vimo
