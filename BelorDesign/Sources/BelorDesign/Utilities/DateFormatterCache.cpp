/*
 * Hands out shared, immutable date formatters from a mutex-guarded table keyed by format, zone and
 * locale; lookup and insertion happen under one lock, so two threads asking at once cannot build
 * two for a key.
 */
#include "BelorDesign/Utilities/DateFormatterCache.h"

namespace vimo {

DateFormatterCache& DateFormatterCache::shared() {
    static DateFormatterCache cache;
    return cache;
}

QString DateFormatterCache::cacheKey(const QString& format, const QTimeZone& timeZone, const QLocale& locale) {
    // For example "HH:mm|Europe/Berlin|de".
    return format + QLatin1Char('|') + QString::fromUtf8(timeZone.id()) + QLatin1Char('|') + locale.bcp47Name();
}

std::shared_ptr<const BelorDateFormatter>
DateFormatterCache::formatter(const QString& format, const QTimeZone& timeZone, const QLocale& locale) {
    const QString key = cacheKey(format, timeZone, locale);
    std::lock_guard guard(lock_);
    auto it = cache_.constFind(key);
    if (it != cache_.constEnd())
        return it.value();
    auto made = std::make_shared<const BelorDateFormatter>(format, timeZone, locale);
    cache_.insert(key, made);
    return made;
}

void DateFormatterCache::clearCache() {
    std::lock_guard guard(lock_);
    // Formatters already handed out stay alive through their shared_ptr.
    cache_.clear();
}

} // namespace vimo
