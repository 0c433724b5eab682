/*
 * Fixes the exact wording of the panel's small texts: how long ago something was copied, byte
 * sizes, names of secret kinds and the countdown until an item is forgotten. The functions get the
 * current time and the time zone as arguments, so each case is independent of the machine's clock.
 * The fixture makes German the default locale, and the expected texts stay English with a decimal
 * point.
 */
#include "GermanDefaultLocale.h"
#include "Views/Panel/Logic/PanelFormat.h"

#include <QDateTime>
#include <QTimeZone>

using namespace vimo;

namespace {

// This zone comes from the system's time zone data, so the first test asserts that it is valid
// before relying on it.
const QTimeZone berlin("Europe/Berlin");

// Takes wall-clock time in the given zone, so cases can be written as a Berlin clock would show
// them.
Date at(int y, int m, int d, int h, int min, const QTimeZone& zone = berlin) {
    return Date::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min), zone));
}

class PanelFormatTest : public GermanDefaultLocale {};

} // namespace

TEST_F(PanelFormatTest, RelativeTimes) {
    ASSERT_TRUE(berlin.isValid());
    const Date now = at(2025, 3, 10, 10, 30);
    struct Case {
        const char* name;
        Date date;
        Date now;
        QString text;
    };
    // Age is looked at before the calendar. Below 60 s, and for times in the future, it is "Just
    // now"; below an hour it is whole minutes rounded down, so 3,599 s gives 59. That is why 23:50
    // seen at 00:20 is "30 min ago" and not "Yesterday". From one hour on, the calendar day in the
    // given zone chooses between today, yesterday and a date.
    const QList<Case> cases{
        {"59.9 s ago", now.adding(-59.9), now, "Just now"},
        {"exactly 60 s ago", now.adding(-60), now, "1 min ago"},
        {"3,599 s ago", now.adding(-3599), now, "59 min ago"},
        {"one minute in the future", now.adding(60), now, "Just now"},
        {"one hour ago, same day", now.adding(-3600), now, "Today, 09:30"},
        {"early today", at(2025, 3, 10, 0, 5), now, "Today, 00:05"},
        {"yesterday evening", at(2025, 3, 9, 23, 10), now, "Yesterday, 23:10"},
        {"yesterday, more than a day ago", at(2025, 3, 9, 8, 0), now, "Yesterday, 08:00"},
        {"two days ago", at(2025, 3, 8, 9, 41), now, "8 Mar, 09:41"},
        {"another year, no year shown", at(2023, 12, 3, 7, 5), now, "3 Dec, 07:05"},
        {"30 min ago just after midnight", at(2025, 3, 9, 23, 50), at(2025, 3, 10, 0, 20), "30 min ago"},
        {"80 min ago just after midnight", at(2025, 3, 9, 23, 0), at(2025, 3, 10, 0, 20), "Yesterday, 23:00"},
        // The day of the switch to summer time has 23 hours; yesterday is still the calendar's day before.
        {"across the spring clock change", at(2025, 3, 30, 1, 30), at(2025, 3, 31, 0, 30), "Yesterday, 01:30"},
        {"in May", at(2025, 5, 1, 12, 0), at(2025, 5, 20, 12, 0), "1 May, 12:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PanelFormat::relative(c.date, c.now, berlin), c.text);
    }
}

TEST_F(PanelFormatTest, RelativeDaysAreTheCalendarsOwn) {
    // 00:30 in Berlin is 23:30 of the day before in UTC.
    const Date date = at(2025, 3, 10, 0, 30), now = at(2025, 3, 10, 8, 0);
    EXPECT_EQ(PanelFormat::relative(date, now, berlin), QStringLiteral("Today, 00:30"));
    // In UTC now is 07:00 on the 10th while the date falls on the 9th, so the same two moments lie
    // a day apart.
    EXPECT_EQ(PanelFormat::relative(date, now, QTimeZone::utc()), QStringLiteral("Yesterday, 23:30"));
}

TEST_F(PanelFormatTest, ByteSizes) {
    // Units are 1024 apart, but the next one starts at 1000 of the current: 1,023,999 bytes are
    // 999.999 KB and print as 1000 KB, while 1,024,000 move on to MB, where 0.977 rounds to 1.0.
    // KB are rounded to whole numbers, so 1535 gives 1 and 1536, exactly 1.5, gives 2. GB is the
    // last unit, hence 5120.0 GB.
    const QList<std::pair<qint64, QString>> cases{
        {0, "0 bytes"},
        {1, "1 bytes"},
        {-5, "-5 bytes"},
        {1023, "1023 bytes"},
        {1024, "1 KB"},
        {1535, "1 KB"},
        {1536, "2 KB"},
        {1'023'999, "1000 KB"},
        {1'024'000, "1.0 MB"},
        {1'572'864, "1.5 MB"},
        {2'516'582, "2.4 MB"},
        {1'048'575'999, "1000.0 MB"},
        {1'048'576'000, "1.0 GB"},
        {5'497'558'138'880, "5120.0 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(PanelFormat::byteSize(bytes), text) << bytes;
}

TEST_F(PanelFormatTest, SecretNames) {
    // The bare "github-" shows that this one is matched by its beginning. Matching is
    // case-sensitive, and an id that fits nothing gets the general "Sensitive item".
    const QList<std::pair<QString, QString>> cases{
        {"aws-access-token", "AWS access key"},
        {"gcp-api-key", "Google API key"},
        {"gitlab-pat", "GitLab token"},
        {"stripe-access-token", "Stripe key"},
        {"anthropic-api-key", "Anthropic API key"},
        {"openai-api-key", "OpenAI API key"},
        {"npm-access-token", "npm token"},
        {"pypi-upload-token", "PyPI token"},
        {"sendgrid-api-token", "SendGrid key"},
        {"twilio-api-key", "Twilio key"},
        {"jwt", "JSON web token"},
        {"private-key", "Private key"},
        {"generic-api-key", "API key"},
        {"password", "Password"},
        {"concealed", "Password manager item"},
        {"likely-password", "Possible password"},
        {"github-pat", "GitHub token"},
        {"github-", "GitHub token"},
        {"slack-webhook-url", "Slack secret"},
        {"GitHub-pat", "Sensitive item"},
        {"manual", "Sensitive item"},
        {"", "Sensitive item"},
        {"stripe", "Sensitive item"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(PanelFormat::secretName(id), name) << id.toStdString();
}

TEST_F(PanelFormatTest, ForgottenInCountdown) {
    const Date now{1'750'000'000};
    // Up to 60 s left, or already past, is "under a minute". Beyond that minutes are rounded up:
    // 61 s gives 2. Once the rounded minutes reach 120 the text goes over to hours, also rounded
    // up, so 7140 s is 119 minutes, 7141 s is 2 hours and 7201 s is 3.
    const QList<std::pair<std::optional<double>, std::optional<QString>>> cases{
        {std::nullopt, std::nullopt},         {60, "Forgotten in under a minute"}, {0, "Forgotten in under a minute"},
        {-10, "Forgotten in under a minute"}, {60.5, "Forgotten in 2 minutes"},    {61, "Forgotten in 2 minutes"},
        {600, "Forgotten in 10 minutes"},     {7140, "Forgotten in 119 minutes"},  {7141, "Forgotten in 2 hours"},
        {7200, "Forgotten in 2 hours"},       {7201, "Forgotten in 3 hours"},      {10'801, "Forgotten in 4 hours"},
    };
    for (const auto& [left, text] : cases) {
        const std::optional<Date> expires = left ? std::optional<Date>(now.adding(*left)) : std::nullopt;
        // The -1 only labels a failure of the case without an expiry.
        EXPECT_EQ(PanelFormat::forgottenIn(expires, now), text) << left.value_or(-1);
    }
}
