#include <QByteArray>
#include <QLocale>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

// The German run is only worth something if the C library and Qt really are German in it.
TEST(ProcessLocale, GermanRunReallyHasADecimalComma) {
    if (qgetenv("LC_ALL") != "de_DE.UTF-8")
        GTEST_SKIP() << "not the German run";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 1.5);
    EXPECT_STREQ(printed, "1,5") << "the C library did not switch to de_DE.UTF-8 (LOCPATH=" << qgetenv("LOCPATH").data()
                                 << ")";
    EXPECT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
}
