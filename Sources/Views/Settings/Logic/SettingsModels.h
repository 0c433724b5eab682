#pragma once

#include "Views/Settings/Logic/AboutSettingsModel.h"
#include "Views/Settings/Logic/AdvancedSettingsModel.h"
#include "Views/Settings/Logic/GeneralSettingsModel.h"
#include "Views/Settings/Logic/HistorySettingsModel.h"
#include "Views/Settings/Logic/SettingsDependencies.h"

#include <QObject>
#include <memory>

namespace vimo {

// One model per pane, made once per settings window in pane order and kept for the window's life, so a pane keeps
// its values when another section is shown and comes back. A pane without a model of its own has no member here.
class SettingsModels final : public QObject {
    Q_OBJECT
public:
    explicit SettingsModels(const SettingsDependencies& deps, QObject* parent = nullptr);
    ~SettingsModels() override;

    GeneralSettingsModel& general() const { return *general_; }
    // None when the window was given no history store (a test of other panes).
    HistorySettingsModel* history() const { return history_.get(); }
    // None when the window was given none of the probes or no router (a test of other panes).
    AdvancedSettingsModel* advanced() const { return advanced_.get(); }
    AboutSettingsModel& about() const { return *about_; }

private:
    std::unique_ptr<GeneralSettingsModel> general_;
    std::unique_ptr<HistorySettingsModel> history_;
    std::unique_ptr<AdvancedSettingsModel> advanced_;
    std::unique_ptr<AboutSettingsModel> about_;
};

} // namespace vimo
