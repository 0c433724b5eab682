/*
 * Translates between the numbers kept in the settings and the fixed options a picker offers, and
 * supplies the titled rows for those pickers. Stored numbers are read in two ways: exactly, where
 * an unlisted number gives no option, or by the nearest option, so that a picker has something to
 * show for each number. The two selection functions wrap a binding on an optional number into a
 * binding on an option, with "never" written as no number. The row lists are built on first use
 * and then shared by reference.
 */
#include "Views/Settings/Logic/SettingsChoices.h"

#include <initializer_list>

namespace vimo {

namespace {

// The options the exact lookup accepts. The nearest lookup and the picker rows have lists of their
// own further down, so a new option has to be added in all three places.
constexpr RetentionOption kRetentionOptions[] = {RetentionOption::never,       RetentionOption::day,
                                                 RetentionOption::week,        RetentionOption::month,
                                                 RetentionOption::threeMonths, RetentionOption::year};
constexpr SecretExpiryOption kSecretExpiryOptions[] = {
    SecretExpiryOption::oneMinute,     SecretExpiryOption::fiveMinutes, SecretExpiryOption::tenMinutes,
    SecretExpiryOption::thirtyMinutes, SecretExpiryOption::oneHour,     SecretExpiryOption::twentyFourHours,
    SecretExpiryOption::never};

// The option of `ascending` nearest `value`, a tie going to the earlier one. Values beyond either end take that
// end without computing a distance, so no count, however large, overflows.
template <typename E> E nearest(qint64 value, std::initializer_list<E> ascending) {
    // Needs at least one option, as the first is read without a check, and relies on the ascending
    // order, which is not verified here.
    const E* option = ascending.begin();
    if (value <= qint64(*option))
        return *option;
    for (; option + 1 != ascending.end(); ++option) {
        // Here the value is above `lower`, because earlier rounds or the check before the loop
        // would have returned. Between 60 and 300 seconds, 180 is 120 from both and gives 60,
        // while 181 gives 300.
        const qint64 lower = qint64(*option), upper = qint64(*(option + 1));
        if (value <= upper)
            return value - lower <= upper - value ? *option : *(option + 1);
    }
    // The loop stopped on the last option without a return, so the value lies beyond it: 100,000
    // seconds ends at twenty-four hours.
    return *option;
}

// The array is taken by reference so that its length is deduced and the loop covers all of it. The
// result is absent when no option has exactly this number.
template <typename E, size_t N> std::optional<E> exactly(qint64 raw, const E (&cases)[N]) {
    for (E option : cases)
        if (qint64(option) == raw)
            return option;
    return std::nullopt;
}

// Keeps the rows in the order written, which is the order a picker gets. Callers must name E,
// since it cannot be deduced from nested braces. The titles are decoded as UTF-8 because one of
// them holds an ellipsis character.
template <typename E> QList<SettingsChoice<E>> titled(std::initializer_list<std::pair<E, const char*>> rows) {
    QList<SettingsChoice<E>> list;
    for (const auto& [value, title] : rows)
        list.append({value, QString::fromUtf8(title)});
    return list;
}

} // namespace

// Strict, unlike retentionOption(): a number of days between two options gives none instead of the
// nearest.
std::optional<RetentionOption> retentionOptionFromRawValue(qint64 days) {
    return exactly(days, kRetentionOptions);
}

std::optional<SecretExpiryOption> secretExpiryOptionFromRawValue(qint64 seconds) {
    return exactly(seconds, kSecretExpiryOptions);
}

RetentionOption retentionOption(std::optional<qint64> days) {
    // No limit, 0 and negative numbers all read as never, so the nearest lookup starts from at
    // least 1 and `never` is not in its list.
    if (!days || *days < 1)
        return RetentionOption::never;
    return nearest(*days, {RetentionOption::day, RetentionOption::week, RetentionOption::month,
                           RetentionOption::threeMonths, RetentionOption::year});
}

SecretExpiryOption secretExpiryOption(std::optional<qint64> seconds) {
    // Only a missing number means never. Zero or a negative number goes to the nearest lookup and
    // gives one minute, the shortest lifetime, where retentionOption() would answer never.
    if (!seconds)
        return SecretExpiryOption::never;
    return nearest(*seconds, {SecretExpiryOption::oneMinute, SecretExpiryOption::fiveMinutes,
                              SecretExpiryOption::tenMinutes, SecretExpiryOption::thirtyMinutes,
                              SecretExpiryOption::oneHour, SecretExpiryOption::twentyFourHours});
}

// Reading rounds to an option but writes nothing, so a stored number between two options stays as
// it is until the user picks a row. The functions are captured by value, so the new binding does
// not depend on the argument staying alive.
SettingsBinding<RetentionOption> retentionSelection(SettingsBinding<std::optional<qint64>> maxAgeDays) {
    return {[get = maxAgeDays.get] { return retentionOption(get()); },
            [set = maxAgeDays.set](const RetentionOption& option) {
                set(option == RetentionOption::never ? std::nullopt : std::optional(rawValue(option)));
            }};
}

// The same wrapping for seconds: picking ten minutes writes 600, and picking never writes no
// number.
SettingsBinding<SecretExpiryOption> secretExpirySelection(SettingsBinding<std::optional<qint64>> expirySeconds) {
    return {[get = expirySeconds.get] { return secretExpiryOption(get()); },
            [set = expirySeconds.set](const SecretExpiryOption& option) {
                set(option == SecretExpiryOption::never ? std::nullopt : std::optional(rawValue(option)));
            }};
}

namespace EchoWindowOption {

// The single source of the offered values; choices() derives its rows from it, so a value added
// here gets a row as well. The static list lives until the program ends, which makes returning a
// reference valid.
const QList<qint64>& seconds() {
    static const QList<qint64> values{1, 2, 3, 4, 5};
    return values;
}

const QList<SettingsChoice<qint64>>& choices() {
    // Built by a lambda called on the spot, so the list is filled once and is const from then on.
    // Only 1 takes the singular title.
    static const QList<SettingsChoice<qint64>> rows = [] {
        QList<SettingsChoice<qint64>> list;
        for (qint64 s : seconds())
            list.append({s, s == 1 ? QStringLiteral("1 second") : QString::number(s) + QStringLiteral(" seconds")});
        return list;
    }();
    return rows;
}

} // namespace EchoWindowOption

// One specialisation per option type from here on; the caller selects it by the template argument.
// Each holds its rows in a local static, so the returned reference stays valid and repeated calls
// do not rebuild the list.
template <> const QList<SettingsChoice<PanelPosition>>& settingsChoices() {
    static const auto rows = titled<PanelPosition>({{PanelPosition::cursor, "Cursor"},
                                                    {PanelPosition::center, "Centre of Screen"},
                                                    {PanelPosition::menuBar, "Menu Bar"}});
    return rows;
}

template <> const QList<SettingsChoice<ImageShrinkThreshold>>& settingsChoices() {
    static const auto rows = titled<ImageShrinkThreshold>({{ImageShrinkThreshold::never, "Never"},
                                                           {ImageShrinkThreshold::above4K, "Above 4K"},
                                                           {ImageShrinkThreshold::above1080p, "Above 1080p"}});
    return rows;
}

template <> const QList<SettingsChoice<PasteFormatting>>& settingsChoices() {
    static const auto rows = titled<PasteFormatting>({{PasteFormatting::asCopied, "As copied"},
                                                      {PasteFormatting::withoutColours, "Without colours"},
                                                      {PasteFormatting::plainText, "Plain text"}});
    return rows;
}

template <> const QList<SettingsChoice<StackEndBehaviour>>& settingsChoices() {
    static const auto rows = titled<StackEndBehaviour>({{StackEndBehaviour::restoreLastClip, "Restore last clip"},
                                                        {StackEndBehaviour::keepLastPasted, "Keep last pasted"}});
    return rows;
}

template <> const QList<SettingsChoice<PollingMode>>& settingsChoices() {
    static const auto rows = titled<PollingMode>(
        {{PollingMode::adaptive, "Adaptive"}, {PollingMode::fast, "Fast"}, {PollingMode::relaxed, "Relaxed"}});
    return rows;
}

template <> const QList<SettingsChoice<CleanupRule::MatchKind>>& settingsChoices() {
    static const auto rows = titled<CleanupRule::MatchKind>(
        {{CleanupRule::MatchKind::regex, "Regular expression"}, {CleanupRule::MatchKind::text, "Text"}});
    return rows;
}

// Holds each option retentionOption() can return, so choiceIndex() finds a row for whatever the
// retention binding reads. `never` comes first here.
template <> const QList<SettingsChoice<RetentionOption>>& settingsChoices() {
    static const auto rows = titled<RetentionOption>({{RetentionOption::never, "Never"},
                                                      {RetentionOption::day, "1 day"},
                                                      {RetentionOption::week, "1 week"},
                                                      {RetentionOption::month, "1 month"},
                                                      {RetentionOption::threeMonths, "3 months"},
                                                      {RetentionOption::year, "1 year"}});
    return rows;
}

// Covers each result of secretExpiryOption() in the same way, but with `never` last, after the
// longest lifetime.
template <> const QList<SettingsChoice<SecretExpiryOption>>& settingsChoices() {
    static const auto rows = titled<SecretExpiryOption>({{SecretExpiryOption::oneMinute, "1 minute"},
                                                         {SecretExpiryOption::fiveMinutes, "5 minutes"},
                                                         {SecretExpiryOption::tenMinutes, "10 minutes"},
                                                         {SecretExpiryOption::thirtyMinutes, "30 minutes"},
                                                         {SecretExpiryOption::oneHour, "1 hour"},
                                                         {SecretExpiryOption::twentyFourHours, "24 hours"},
                                                         {SecretExpiryOption::never, "Never"}});
    return rows;
}

// Matches the choices PasteSettingsModel::choiceOf() can return. Picking the custom row keeps a
// custom text that is already stored, so this row stands for a kind and not for one particular
// separator.
template <> const QList<SettingsChoice<SeparatorChoice>>& settingsChoices() {
    static const auto rows = titled<SeparatorChoice>({{SeparatorChoice::newLine, "New line"},
                                                      {SeparatorChoice::blankLine, "Blank line"},
                                                      {SeparatorChoice::space, "Space"},
                                                      {SeparatorChoice::comma, "Comma"},
                                                      {SeparatorChoice::custom, "Custom\u2026"}});
    return rows;
}

} // namespace vimo
