/*
 * Checks a cache that hands out shared date formatters, keyed by pattern, time zone and locale
 * together. Tests compare the returned shared pointers, so equality means the very same object and
 * not just one that formats alike. Formatting results and concurrent first requests are covered as
 * well.
 */
#include "BelorDesign/Utilities/DateFormatterCache.h"

#include <QThread>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace vimo;

TEST(DateFormatterCacheTest, SameArgumentsShareOneFormatterAndOthersDoNot) {
    DateFormatterCache cache;
    const QTimeZone utc("UTC");
    const QTimeZone berlin("Europe/Berlin");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    auto a = cache.formatter("yyyy-MM-dd HH:mm", utc, us);
    EXPECT_EQ(cache.formatter("yyyy-MM-dd HH:mm", utc, us), a);
    EXPECT_NE(cache.formatter("yyyy-MM-dd HH:mm", berlin, us), a);
    EXPECT_NE(cache.formatter("yyyy-MM-dd HH:mm", utc, de), a);
    EXPECT_NE(cache.formatter("HH:mm", utc, us), a);
    cache.clearCache();
    // The test still holds the old formatter in a, so its address cannot be reused and a different
    // pointer proves that a new object was made.
    EXPECT_NE(cache.formatter("yyyy-MM-dd HH:mm", utc, us), a);
    EXPECT_NE(&DateFormatterCache::shared(), &cache);
}

TEST(DateFormatterCacheTest, FormatsInItsTimeZoneAndLocale) {
    DateFormatterCache cache;
    const QDateTime instant = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC); // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(cache.formatter("yyyy-MM-dd HH:mm", QTimeZone("UTC"), QLocale::c())->string(instant), "2023-11-14 22:13");
    // Berlin is one hour ahead of UTC in November, so the same instant reads 23:13 instead of
    // 22:13.
    EXPECT_EQ(cache.formatter("yyyy-MM-dd HH:mm", QTimeZone("Europe/Berlin"), QLocale::c())->string(instant),
              "2023-11-14 23:13");
    EXPECT_EQ(cache.formatter("MMMM", QTimeZone("UTC"), QLocale(QLocale::German, QLocale::Germany))->string(instant),
              "November");
}

TEST(DateFormatterCacheTest, RacingCallersForANewKeyGetTheSameObject) {
    DateFormatterCache cache;
    // Sized up front so that each thread writes to its own element and the vector never
    // reallocates while they run. The results are read after the joins.
    std::vector<std::shared_ptr<const BelorDateFormatter>> got(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&, i] { got[i] = cache.formatter("d MMM", QTimeZone("UTC"), QLocale::c()); });
    for (auto& t : threads)
        t.join();
    for (const auto& f : got)
        EXPECT_EQ(f, got.front());
}
