#pragma once

#include "Core/Date.h"

#include <QString>
#include <QTimeZone>
#include <optional>

namespace vimo {

// The panel's short texts for times, sizes, secret kinds and expiry. All fixed English: nothing follows the user's
// locale, decimal points included.
namespace PanelFormat {

// A clip's time relative to now: "Just now", "5 min ago", "Today, 09:41", "Yesterday, 09:41", "3 Mar, 09:41".
// `calendar` is the user's calendar: Gregorian days in that time zone.
QString relative(Date date, Date now, const QTimeZone& calendar);
// "512 bytes", "2 KB", "1.0 MB", "1.0 GB" (1,024 bytes to the kilobyte).
QString byteSize(qint64 bytes);
// The display name of a secret kind id; "Sensitive item" for ids it does not know.
QString secretName(const QString& kindID);
// "Forgotten in 5 minutes", ...; none when the item has no expiry.
std::optional<QString> forgottenIn(std::optional<Date> expiresAt, Date now);

} // namespace PanelFormat
} // namespace vimo
