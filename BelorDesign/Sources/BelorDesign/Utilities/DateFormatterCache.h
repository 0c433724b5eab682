#pragma once

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <memory>
#include <mutex>

namespace vimo {

// A date format bound to a time zone and a locale. The format uses Qt's date-format letters.
class BelorDateFormatter final {
public:
    BelorDateFormatter(QString format, QTimeZone timeZone, QLocale locale)
        : format_(std::move(format)), timeZone_(std::move(timeZone)), locale_(std::move(locale)) {}

    const QString& format() const { return format_; }
    const QTimeZone& timeZone() const { return timeZone_; }
    const QLocale& locale() const { return locale_; }

    QString string(const QDateTime& date) const { return locale_.toString(date.toTimeZone(timeZone_), format_); }

private:
    QString format_;
    QTimeZone timeZone_;
    QLocale locale_;
};

// Shares formatters by format, time zone and locale; safe from any thread. Callers with the same three arguments
// get the same formatter object until clearCache().
class DateFormatterCache final {
public:
    DateFormatterCache() = default;
    static DateFormatterCache& shared();

    std::shared_ptr<const BelorDateFormatter> formatter(const QString& format, const QTimeZone& timeZone,
                                                        const QLocale& locale);
    void clearCache();

    static QString cacheKey(const QString& format, const QTimeZone& timeZone, const QLocale& locale);

private:
    std::mutex lock_;
    QHash<QString, std::shared_ptr<const BelorDateFormatter>> cache_;
};

} // namespace vimo
