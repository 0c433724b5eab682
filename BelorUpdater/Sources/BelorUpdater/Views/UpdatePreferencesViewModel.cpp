/*
 * Turns the time of the last check into text for the preferences form. The formatter is set up
 * once with a locale and a time zone, uses ICU when that setup succeeds and falls back to Qt's
 * short format when it does not.
 */
#include "BelorUpdater/Views/UpdatePreferencesViewModel.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace vimo {

// Qt has no medium date style; ICU has the locale's own patterns for it.
class UpdatePreferencesViewModel::Formatter final {
public:
    Formatter(const QLocale& locale, const QTimeZone& timeZone) : locale_(locale), timeZone_(timeZone) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
        // Leaves format_ null, which string() takes as the sign to use Qt instead.
        if (U_FAILURE(status))
            return;
        format_.reset(
            icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale));
        if (!format_)
            return;
        const QByteArray zone = timeZone.isValid() ? timeZone.id() : QTimeZone::systemTimeZoneId();
        // The format takes ownership of the zone. For an id it does not know, ICU returns a zone
        // that behaves as GMT rather than null.
        format_->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.toStdString())));
    }

    QString string(const QDateTime& date) const {
        if (!format_)
            return locale_.toString(date.toTimeZone(timeZone_), QLocale::ShortFormat);
        icu::UnicodeString text;
        // Both sides count milliseconds since 1970 in UTC, so 1000 is one second past the epoch in
        // either.
        format_->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
        // ICU and Qt both hold UTF-16 and count code units, so the buffer can be copied as it is.
        return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
    }

private:
    QLocale locale_;
    QTimeZone timeZone_;
    std::unique_ptr<icu::DateFormat> format_;
};

UpdatePreferencesViewModel::UpdatePreferencesViewModel(UpdaterService& updater)
    : UpdatePreferencesViewModel(updater, QLocale::system(), QTimeZone::systemTimeZone()) {}

UpdatePreferencesViewModel::UpdatePreferencesViewModel(UpdaterService& updater, const QLocale& locale,
                                                       const QTimeZone& timeZone)
    : updater_(updater), formatter_(std::make_unique<Formatter>(locale, timeZone)) {}

// Defined here because unique_ptr needs the complete Formatter to delete it.
UpdatePreferencesViewModel::~UpdatePreferencesViewModel() = default;

QString UpdatePreferencesViewModel::lastCheckedDescription() const {
    const std::optional<QDateTime> last = updater_.lastCheckedAt();
    if (!last)
        return QStringLiteral("Never");
    return formatter_->string(*last);
}

} // namespace vimo
