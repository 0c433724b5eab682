#pragma once

#include "Models/CleanupRule.h"
#include "Models/PasteFormatting.h"
#include "Models/SettingsEnums.h"
#include "Models/StackEndBehaviour.h"
#include "Views/Settings/Logic/SettingsBinding.h"
#include "Views/Settings/Logic/SettingsChoice.h"

#include <QList>
#include <optional>

namespace vimo {

// The history's maximum age, in days.
enum class RetentionOption : qint64 { never = 0, day = 1, week = 7, month = 30, threeMonths = 90, year = 365 };

// The lifetime of secrets, in seconds. `never` (0) is never stored: the setting then holds no value.
enum class SecretExpiryOption : qint64 {
    oneMinute = 60,
    fiveMinutes = 300,
    tenMinutes = 600,
    thirtyMinutes = 1800,
    oneHour = 3600,
    twentyFourHours = 86400,
    never = 0,
};

// The shape of a merge separator without its custom text, for the "Join clips with" picker.
enum class SeparatorChoice { newLine, blankLine, space, comma, custom };

inline qint64 rawValue(RetentionOption option) {
    return qint64(option);
}
inline qint64 rawValue(SecretExpiryOption option) {
    return qint64(option);
}

// Exact raw values only.
std::optional<RetentionOption> retentionOptionFromRawValue(qint64 days);
std::optional<SecretExpiryOption> secretExpiryOptionFromRawValue(qint64 seconds);

// The option nearest a stored day count: none or below 1 is `never`; otherwise the closest period, a tie going to
// the shorter one.
RetentionOption retentionOption(std::optional<qint64> days);
// The option nearest a stored second count: none is `never`; any number (0 and negative ones too) gets the closest
// timed option, a tie going to the shorter one.
SecretExpiryOption secretExpiryOption(std::optional<qint64> seconds);

// The pickers over the two stored counts: they show the nearest option and store a picked one's raw value, or no
// value for `never`. Reading writes nothing, so a count no option matches stays as stored until the user picks.
SettingsBinding<RetentionOption> retentionSelection(SettingsBinding<std::optional<qint64>> maxAgeDays);
SettingsBinding<SecretExpiryOption> secretExpirySelection(SettingsBinding<std::optional<qint64>> expirySeconds);

// The echo window's offered seconds, 1 to 5.
namespace EchoWindowOption {
const QList<qint64>& seconds();
const QList<SettingsChoice<qint64>>& choices();
} // namespace EchoWindowOption

// Each picker's rows, one per case in case order, built once.
template <typename T> const QList<SettingsChoice<T>>& settingsChoices();
template <> const QList<SettingsChoice<PanelPosition>>& settingsChoices();
template <> const QList<SettingsChoice<ImageShrinkThreshold>>& settingsChoices();
template <> const QList<SettingsChoice<PasteFormatting>>& settingsChoices();
template <> const QList<SettingsChoice<StackEndBehaviour>>& settingsChoices();
template <> const QList<SettingsChoice<PollingMode>>& settingsChoices();
template <> const QList<SettingsChoice<CleanupRule::MatchKind>>& settingsChoices();
template <> const QList<SettingsChoice<RetentionOption>>& settingsChoices();
template <> const QList<SettingsChoice<SecretExpiryOption>>& settingsChoices();
template <> const QList<SettingsChoice<SeparatorChoice>>& settingsChoices();

} // namespace vimo
