/*
 * Wraps a double of seconds in a type of its own, with conversions to and from QDateTime,
 * arithmetic, ordering and a hash for unordered containers.
 */
#pragma once

#include <QDateTime>
#include <compare>
#include <functional>

namespace vimo {

// An absolute point in time: seconds since 1970-01-01 UTC as a double, the form the history database stores.
struct Date {
    double secondsSince1970 = 0;

    static Date fromSecondsSince1970(double s) { return Date{s}; }
    static Date fromDateTime(const QDateTime& dt) { return Date{double(dt.toMSecsSinceEpoch()) / 1000.0}; }
    static Date systemNow() { return fromDateTime(QDateTime::currentDateTimeUtc()); }

    // The cast drops anything below a millisecond: 1.2345 s becomes 1234 ms.
    QDateTime toDateTime() const { return QDateTime::fromMSecsSinceEpoch(qint64(secondsSince1970 * 1000.0), Qt::UTC); }
    Date adding(double seconds) const { return Date{secondsSince1970 + seconds}; }
    double secondsSince(Date other) const { return secondsSince1970 - other.secondsSince1970; }

    friend bool operator==(const Date&, const Date&) = default;
    // Comparing doubles gives a partial ordering, in which a NaN date is neither before, after nor
    // equal to another.
    friend auto operator<=>(const Date& a, const Date& b) { return a.secondsSince1970 <=> b.secondsSince1970; }
};

} // namespace vimo

template <> struct std::hash<vimo::Date> {
    size_t operator()(const vimo::Date& d) const noexcept { return std::hash<double>{}(d.secondsSince1970); }
};
