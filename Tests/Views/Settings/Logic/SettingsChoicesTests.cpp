/*
 * Checks the pure logic behind the settings pickers: the rows each one offers, the turning of a
 * stored count into a row and back, and the width and texts of the meter and key note. Rows are
 * pairs of a title and a value, and small templates split a list into its two columns so that
 * order and content are compared together. Exact lookup and nearest match are tested apart,
 * because a raw value must match exactly while a stored count may lie between two rows. The
 * binding test then joins both over one optional count, where reading must leave the count alone
 * and picking must write it.
 */
#include "Views/Settings/Logic/SettingsChoices.h"
#include "Views/Settings/Logic/SettingsMeter.h"

#include "../../Panel/QStringPrinter.h"

#include <QSet>
#include <gtest/gtest.h>
#include <limits>

using namespace vimo;

namespace {

// T is deduced from the list, so the same helper serves enum rows and the plain qint64 rows of the
// echo window. Row order is kept, so comparing the result also pins the order on screen.
template <typename T> QStringList titles(const QList<SettingsChoice<T>>& choices) {
    QStringList list;
    for (const SettingsChoice<T>& c : choices)
        list.append(c.title);
    return list;
}

template <typename T> QList<T> values(const QList<SettingsChoice<T>>& choices) {
    QList<T> list;
    for (const SettingsChoice<T>& c : choices)
        list.append(c.value);
    return list;
}

// Looks each row's value up again and expects that row's own index. If rows 1 and 3 shared a
// value, both lookups would be the same call with one answer, so at least one of the two
// expectations would fail.
template <typename T> void expectDistinctValues(const QList<SettingsChoice<T>>& choices) {
    for (qsizetype i = 0; i < choices.size(); ++i)
        EXPECT_EQ(choiceIndex(choices, choices[i].value), i) << choices[i].title.toStdString();
}

} // namespace

TEST(SettingsChoicesTest, EachPickerOffersItsRowsInCaseOrderWithTheirTitles) {
    // The round brackets around each braced list are needed: the preprocessor does not treat
    // braces as grouping, so the commas inside would split the macro's arguments.
    EXPECT_EQ(titles(settingsChoices<PanelPosition>()), (QStringList{"Cursor", "Centre of Screen", "Menu Bar"}));
    EXPECT_EQ(values(settingsChoices<PanelPosition>()),
              (QList{PanelPosition::cursor, PanelPosition::center, PanelPosition::menuBar}));
    EXPECT_EQ(titles(settingsChoices<ImageShrinkThreshold>()), (QStringList{"Never", "Above 4K", "Above 1080p"}));
    EXPECT_EQ(values(settingsChoices<ImageShrinkThreshold>()),
              (QList{ImageShrinkThreshold::never, ImageShrinkThreshold::above4K, ImageShrinkThreshold::above1080p}));
    EXPECT_EQ(titles(settingsChoices<PasteFormatting>()), (QStringList{"As copied", "Without colours", "Plain text"}));
    EXPECT_EQ(values(settingsChoices<PasteFormatting>()),
              (QList{PasteFormatting::asCopied, PasteFormatting::withoutColours, PasteFormatting::plainText}));
    EXPECT_EQ(titles(settingsChoices<StackEndBehaviour>()), (QStringList{"Restore last clip", "Keep last pasted"}));
    EXPECT_EQ(values(settingsChoices<StackEndBehaviour>()),
              (QList{StackEndBehaviour::restoreLastClip, StackEndBehaviour::keepLastPasted}));
    EXPECT_EQ(titles(settingsChoices<PollingMode>()), (QStringList{"Adaptive", "Fast", "Relaxed"}));
    EXPECT_EQ(values(settingsChoices<PollingMode>()),
              (QList{PollingMode::adaptive, PollingMode::fast, PollingMode::relaxed}));
    EXPECT_EQ(titles(settingsChoices<CleanupRule::MatchKind>()), (QStringList{"Regular expression", "Text"}));
    EXPECT_EQ(values(settingsChoices<CleanupRule::MatchKind>()),
              (QList{CleanupRule::MatchKind::regex, CleanupRule::MatchKind::text}));
    EXPECT_EQ(titles(settingsChoices<RetentionOption>()),
              (QStringList{"Never", "1 day", "1 week", "1 month", "3 months", "1 year"}));
    EXPECT_EQ(titles(settingsChoices<SecretExpiryOption>()),
              (QStringList{"1 minute", "5 minutes", "10 minutes", "30 minutes", "1 hour", "24 hours", "Never"}));
    // The last row is enough here: the raw counts in the next test pin all seven rows in order.
    EXPECT_EQ(values(settingsChoices<SecretExpiryOption>()).last(), SecretExpiryOption::never);
    EXPECT_EQ(titles(settingsChoices<SeparatorChoice>()),
              (QStringList{"New line", "Blank line", "Space", "Comma", QStringLiteral("Custom\u2026")}));
    EXPECT_EQ(values(settingsChoices<SeparatorChoice>()),
              (QList{SeparatorChoice::newLine, SeparatorChoice::blankLine, SeparatorChoice::space,
                     SeparatorChoice::comma, SeparatorChoice::custom}));
    // The echo window has no enum: the value of a row is the number of seconds itself, which is
    // why the values can be compared with seconds() directly.
    EXPECT_EQ(EchoWindowOption::seconds(), (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(titles(EchoWindowOption::choices()),
              (QStringList{"1 second", "2 seconds", "3 seconds", "4 seconds", "5 seconds"}));
    EXPECT_EQ(values(EchoWindowOption::choices()), EchoWindowOption::seconds());

    // Rows are known by their value: no list repeats one. Built once: every read is the same list.
    expectDistinctValues(settingsChoices<RetentionOption>());
    expectDistinctValues(settingsChoices<SecretExpiryOption>());
    expectDistinctValues(settingsChoices<SeparatorChoice>());
    expectDistinctValues(EchoWindowOption::choices());
    EXPECT_EQ(&settingsChoices<PanelPosition>(), &settingsChoices<PanelPosition>());
    // 7 lies outside 1 to 5. The lookup is exact and answers -1 instead of settling for the
    // nearest row, 5.
    EXPECT_EQ(choiceIndex(EchoWindowOption::choices(), qint64(7)), -1);
}

TEST(SettingsChoicesTest, RawValuesCountDaysAndSecondsAndOnlyExactOnesMakeAnOption) {
    EXPECT_EQ(values(settingsChoices<RetentionOption>()),
              (QList{RetentionOption::never, RetentionOption::day, RetentionOption::week, RetentionOption::month,
                     RetentionOption::threeMonths, RetentionOption::year}));
    // Collected in row order from the lists themselves, so a row added, dropped or moved shows up
    // in the comparisons below.
    QList<qint64> days, seconds;
    for (const auto& c : settingsChoices<RetentionOption>())
        days.append(rawValue(c.value));
    for (const auto& c : settingsChoices<SecretExpiryOption>())
        seconds.append(rawValue(c.value));
    // "Never" has the raw value 0 in both lists, but it comes first for retention and last for
    // secret expiry.
    EXPECT_EQ(days, (QList<qint64>{0, 1, 7, 30, 90, 365}));
    EXPECT_EQ(seconds, (QList<qint64>{60, 300, 600, 1800, 3600, 86400, 0}));
    // The way back must give the same count. value() throws on an empty optional, so a count that
    // makes no option fails the test as well.
    for (qint64 d : days)
        EXPECT_EQ(rawValue(retentionOptionFromRawValue(d).value()), d);
    for (qint64 s : seconds)
        EXPECT_EQ(rawValue(secretExpiryOptionFromRawValue(s).value()), s);
    // Mostly direct neighbours of real counts. 8 days is close to a week, but this conversion does
    // not round: it gives no option.
    for (qint64 d : {-1LL, 2LL, 8LL, 364LL, 366LL})
        EXPECT_EQ(retentionOptionFromRawValue(d), std::nullopt) << d;
    for (qint64 s : {-60LL, 1LL, 59LL, 61LL, 86401LL})
        EXPECT_EQ(secretExpiryOptionFromRawValue(s), std::nullopt) << s;
}

TEST(SettingsChoicesTest, AStoredDayCountShowsTheNearestPeriodTiesGoingToTheShorter) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max(), kMin = std::numeric_limits<qint64>::min();
    // No value, zero and negative counts all show "Never"; from 1 up the nearest period wins. 227
    // is 137 from 90 and 138 from 365, so it stays at three months, and 228 turns the distances
    // round. kMin is a case of its own because 1 - kMin does not fit in a qint64.
    const std::pair<std::optional<qint64>, RetentionOption> cases[] = {
        {std::nullopt, RetentionOption::never},
        {0, RetentionOption::never},
        {-5, RetentionOption::never},
        {kMin, RetentionOption::never},
        {1, RetentionOption::day},
        {4, RetentionOption::day}, // 3 from 1 and 7
        {5, RetentionOption::week},
        {18, RetentionOption::week}, // 11 from 7, 12 from 30
        {19, RetentionOption::month},
        {60, RetentionOption::month}, // 30 from 30 and 90
        {61, RetentionOption::threeMonths},
        {227, RetentionOption::threeMonths},
        {228, RetentionOption::year},
        {270, RetentionOption::year},
        {365, RetentionOption::year},
        {kMax, RetentionOption::year},
    };
    // -999 only labels the missing value in a failure message; no case uses it as a count.
    for (const auto& [days, option] : cases)
        EXPECT_EQ(retentionOption(days), option) << days.value_or(-999);
}

TEST(SettingsChoicesTest, AStoredSecondCountShowsTheNearestTimedOptionTiesGoingToTheShorter) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max(), kMin = std::numeric_limits<qint64>::min();
    // Unlike retention, only a missing value shows "Never" here. Its raw value 0 takes no part in
    // the nearest match, or 0 and -100 would come out as never instead of one minute. Ties: 1200
    // is 600 from both 600 and 1800, 2700 is 900 from 1800 and 3600, and 45000 is 41400 from 3600
    // and 86400; each takes the shorter.
    const std::pair<std::optional<qint64>, SecretExpiryOption> cases[] = {
        {std::nullopt, SecretExpiryOption::never},
        {0, SecretExpiryOption::oneMinute}, // 0 is never stored for "Never": it is a count like any other
        {-100, SecretExpiryOption::oneMinute},
        {kMin, SecretExpiryOption::oneMinute},
        {180, SecretExpiryOption::oneMinute}, // 120 from 60 and 300
        {181, SecretExpiryOption::fiveMinutes},
        {330, SecretExpiryOption::fiveMinutes},
        {450, SecretExpiryOption::fiveMinutes}, // 150 from 300 and 600
        {451, SecretExpiryOption::tenMinutes},
        {1200, SecretExpiryOption::tenMinutes},
        {2700, SecretExpiryOption::thirtyMinutes},
        {45000, SecretExpiryOption::oneHour},
        {45001, SecretExpiryOption::twentyFourHours},
        {kMax, SecretExpiryOption::twentyFourHours},
    };
    for (const auto& [seconds, option] : cases)
        EXPECT_EQ(secretExpiryOption(seconds), option) << seconds.value_or(-999);
}

TEST(SettingsChoicesTest, TheCountPickersReadWithoutWritingAndStoreAPickedRawValueOrNone) {
    std::optional<qint64> stored = 4;
    QList<std::optional<qint64>> writes;
    // Stands in for a field of the settings record. Both lambdas capture by reference, so a later
    // assignment to stored is seen through the field, and writes records what was set, in order.
    const SettingsBinding<std::optional<qint64>> field{[&] { return stored; },
                                                       [&](const std::optional<qint64>& v) {
                                                           writes.append(v);
                                                           stored = v;
                                                       }};
    const SettingsBinding<RetentionOption> retention = retentionSelection(field);
    // 4 is 3 away from both 1 and 7, so the tie shows a day.
    EXPECT_EQ(retention.get(), RetentionOption::day);
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(stored, 4); // the unmatched count stays as stored
    // A pick goes through the raw value, so a month is written as 30. "Never" is written as no
    // value, although its raw value is 0.
    retention.set(RetentionOption::month);
    retention.set(RetentionOption::never);
    EXPECT_EQ(writes, (QList<std::optional<qint64>>{30, std::nullopt}));

    // Set directly, past the field, so it leaves no entry in writes. 450 is 150 from both 300 and
    // 600 and shows five minutes.
    stored = 450;
    writes.clear();
    const SettingsBinding<SecretExpiryOption> expiry = secretExpirySelection(field);
    EXPECT_EQ(expiry.get(), SecretExpiryOption::fiveMinutes);
    EXPECT_TRUE(writes.isEmpty());
    expiry.set(SecretExpiryOption::twentyFourHours);
    expiry.set(SecretExpiryOption::never); // stored as no value, never as 0
    EXPECT_EQ(writes, (QList<std::optional<qint64>>{86400, std::nullopt}));
    // Reads back what the last pick stored. This is why 0 must not be written for "Never": a
    // stored 0 would read back as one minute.
    EXPECT_EQ(expiry.get(), SecretExpiryOption::never);
}

TEST(SettingsChoicesTest, TheMeterFillsByItsFractionAndReadsOutWholePercents) {
    // The width is the fraction of 200, held between 0 and 200: 0.25 gives 50 and 3 gives the full
    // 200. NaN compares false with any bound, so it needs its own answer, which is 0.
    const std::pair<double, double> widths[] = {
        {0.25, 50},
        {0, 0},
        {-0.5, 0},
        {std::nan(""), 0},
        {1, 200},
        {3, 200},
        {std::numeric_limits<double>::infinity(), 200},
    };
    for (const auto& [fraction, width] : widths)
        EXPECT_EQ(SettingsMeter::filledWidth(200, fraction), width) << fraction;
    // Halves round up: 0.125 is exactly 12.5 percent and reads 13, where rounding to even would
    // give 12. 0.994 reads 99, so a nearly full meter does not claim 100.
    const std::pair<double, const char*> texts[] = {
        {0.333, "33 percent"}, {0.125, "13 percent"}, {1.0, "100 percent"},        {0, "0 percent"},
        {0.005, "1 percent"},  {0.994, "99 percent"}, {std::nan(""), "0 percent"},
    };
    for (const auto& [fraction, text] : texts)
        EXPECT_EQ(SettingsMeter::valueText(fraction), QString::fromLatin1(text)) << fraction;
}

TEST(SettingsChoicesTest, AKeyNoteReadsAsItsTextsAndKeysInOrder) {
    EXPECT_EQ(settingsKeyNoteLabel(QStringLiteral("Press"), {QStringLiteral("⌘"), QStringLiteral("V")},
                                   QStringLiteral("to paste")),
              QStringLiteral("Press ⌘ V to paste"));
    // The space between text and keys stays even when the leading text is empty, hence the space
    // at the front of the result.
    EXPECT_EQ(settingsKeyNoteLabel({}, {QStringLiteral("⏎")}, QStringLiteral("pastes")), QStringLiteral(" ⏎ pastes"));
}
