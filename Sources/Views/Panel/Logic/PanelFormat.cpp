/*
 * Turns dates, byte counts, secret kind ids and expiry times into the short English texts the
 * panel shows. The current time comes in as an argument, so no function here reads a clock and the
 * same input gives the same text. Day names depend on a time zone, which inCalendar applies before
 * two dates are compared. The name table is the one piece of shared state, and nothing writes to
 * it after it is built.
 */
#include "Views/Panel/Logic/PanelFormat.h"

#include <QHash>
#include <QLocale>
#include <cmath>

namespace vimo::PanelFormat {

namespace {

// The C locale is English and fixed; the user's locale never reaches these texts.
QString formatted(const QDateTime& date, const QString& pattern) {
    return QLocale::c().toString(date, pattern);
}

QDateTime inCalendar(Date date, const QTimeZone& calendar) {
    // An invalid time zone falls back to UTC, so the day comparisons in relative have a usable
    // zone.
    return date.toDateTime().toTimeZone(calendar.isValid() ? calendar : QTimeZone::utc());
}

// Built once, on first use (thread-safe), and never destroyed: background work may still read it at exit.
const QHash<QString, QString>& secretNames() {
    static const QHash<QString, QString>& table = *new QHash<QString, QString>{
        {QStringLiteral("aws-access-token"), QStringLiteral("AWS access key")},
        {QStringLiteral("gcp-api-key"), QStringLiteral("Google API key")},
        {QStringLiteral("gitlab-pat"), QStringLiteral("GitLab token")},
        {QStringLiteral("stripe-access-token"), QStringLiteral("Stripe key")},
        {QStringLiteral("anthropic-api-key"), QStringLiteral("Anthropic API key")},
        {QStringLiteral("openai-api-key"), QStringLiteral("OpenAI API key")},
        {QStringLiteral("npm-access-token"), QStringLiteral("npm token")},
        {QStringLiteral("pypi-upload-token"), QStringLiteral("PyPI token")},
        {QStringLiteral("sendgrid-api-token"), QStringLiteral("SendGrid key")},
        {QStringLiteral("twilio-api-key"), QStringLiteral("Twilio key")},
        {QStringLiteral("jwt"), QStringLiteral("JSON web token")},
        {QStringLiteral("private-key"), QStringLiteral("Private key")},
        {QStringLiteral("generic-api-key"), QStringLiteral("API key")},
        {QStringLiteral("password"), QStringLiteral("Password")},
        {QStringLiteral("concealed"), QStringLiteral("Password manager item")},
        {QStringLiteral("likely-password"), QStringLiteral("Possible password")},
    };
    return table;
}

} // namespace

QString relative(Date date, Date now, const QTimeZone& calendar) {
    const double elapsed = now.secondsSince(date);
    // A date later than now gives a negative number and lands here too.
    if (elapsed < 60)
        return QStringLiteral("Just now");
    // Tested before the calendar day, so a clip from 23:50 reads "20 min ago" at 00:10 and not
    // "Yesterday". The cast drops the fraction: 119 seconds give 1 minute.
    if (elapsed < 3600)
        return QString::number(qint64(elapsed / 60)) + QStringLiteral(" min ago");

    const QDateTime then = inCalendar(date, calendar);
    const QDateTime today = inCalendar(now, calendar);
    const QString time = formatted(then, QStringLiteral("HH:mm"));
    if (then.date() == today.date())
        return QStringLiteral("Today, ") + time;
    // Compares calendar days, not 24-hour spans: at 23:00, a clip from 00:30 the day before is
    // still "Yesterday".
    if (then.date() == today.addDays(-1).date())
        return QStringLiteral("Yesterday, ") + time;
    return formatted(then, QStringLiteral("d MMM")) + QStringLiteral(", ") + time;
}

QString byteSize(qint64 bytes) {
    if (bytes <= 1023)
        return QString::number(bytes) + QStringLiteral(" bytes");
    const double kb = double(bytes) / 1024;
    // The step to the next unit comes at 1000, not 1024, which keeps the number short: 1,024,000
    // bytes are exactly 1000 KB, or 0.977 MB, and read "1.0 MB".
    if (kb < 1000)
        return QString::number(qint64(std::round(kb))) + QStringLiteral(" KB");
    const double mb = kb / 1024;
    // QString::number never uses a locale: the decimal separator is always a point.
    if (mb < 1000)
        return QString::number(mb, 'f', 1) + QStringLiteral(" MB");
    return QString::number(mb / 1024, 'f', 1) + QStringLiteral(" GB");
}

QString secretName(const QString& kindID) {
    if (const auto it = secretNames().constFind(kindID); it != secretNames().constEnd())
        return *it;
    // The table holds exact ids; these prefixes catch whole families of ids that share one name.
    if (kindID.startsWith(QLatin1String("github-")))
        return QStringLiteral("GitHub token");
    if (kindID.startsWith(QLatin1String("slack-")))
        return QStringLiteral("Slack secret");
    return QStringLiteral("Sensitive item");
}

std::optional<QString> forgottenIn(std::optional<Date> expiresAt, Date now) {
    if (!expiresAt)
        return std::nullopt;
    const double remaining = expiresAt->secondsSince(now);
    // An expiry that has already passed gives a negative remainder and gets this text as well.
    if (remaining <= 60)
        return QStringLiteral("Forgotten in under a minute");
    // Rounds up, so 61 seconds read as 2 minutes. The result is at least 2 here, which is why the
    // plural fits.
    const qint64 minutes = qint64(std::ceil(remaining / 60));
    if (minutes <= 119)
        return QStringLiteral("Forgotten in ") + QString::number(minutes) + QStringLiteral(" minutes");
    // Rounds up in whole numbers: 120 minutes give 179 / 60 = 2 hours, 121 give 180 / 60 = 3.
    const qint64 hours = (minutes + 59) / 60;
    return QStringLiteral("Forgotten in ") + QString::number(hours) + QStringLiteral(" hours");
}

} // namespace vimo::PanelFormat
