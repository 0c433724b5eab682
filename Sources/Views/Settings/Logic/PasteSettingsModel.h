#pragma once

#include "Core/Clock.h"
#include "Protocols/AppServices.h"
#include "Views/Settings/Logic/AppListModel.h"
#include "Views/Settings/Logic/SettingsChoices.h"
#include "Views/Settings/Logic/SettingsPaneModel.h"

#include <memory>
#include <optional>

namespace vimo {

// The Paste pane's model: the separator of merged pastes (a fixed one, or a custom text) and the AI
// applications; the other fields go through the base model's bindings.
//
// Every settings write makes capture prepare the current clipboard again, so the custom separator's keystrokes
// are coalesced: the first edit after a quiet spell is written at once, later ones at most once per
// `customWriteInterval` seconds, and the last text typed is always written. Until then the model reads as the
// text typed, and any other write of the separator, or the model going, writes it first.
class PasteSettingsModel final : public SettingsPaneModel {
    Q_OBJECT
public:
    static constexpr double kCustomWriteInterval = 0.1;

    PasteSettingsModel(SettingsStore& store, AppListing& appList, const AppInstallChecking& installed, Clock& clock,
                       double customWriteInterval = kCustomWriteInterval, QObject* parent = nullptr);
    ~PasteSettingsModel() override;

    AppListModel& aiApps() const { return *aiApps_; }

    SettingsBinding<SeparatorChoice> separatorBinding();
    SeparatorChoice separatorChoice() const { return choiceOf(separator()); }
    void selectSeparator(SeparatorChoice choice);

    // The custom text, or empty when the separator is a fixed one.
    QString customSeparatorText() const;
    bool showsCustomSeparator() const { return separatorChoice() == SeparatorChoice::custom; }
    // The user typed into the field: `custom` with the text exactly as typed, an empty one too.
    void editCustomSeparator(const QString& text);
    // Writes a coalesced edit now.
    void flushCustomSeparator();
    bool hasPendingCustomSeparator() const { return pending_.has_value(); }

    static SeparatorChoice choiceOf(const MergeSeparator& separator);
    static QString defaultCustomSeparator() { return QStringLiteral(" | "); }

private:
    MergeSeparator separator() const;

    std::unique_ptr<AppListModel> aiApps_;
    Clock& clock_;
    double interval_;
    std::optional<QString> pending_;
    TimerHandle flushTimer_;
    std::optional<double> lastWrite_;
};

} // namespace vimo
