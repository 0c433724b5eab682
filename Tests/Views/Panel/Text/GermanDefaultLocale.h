#pragma once

#include "Views/Panel/QStringPrinter.h"

#include <QLocale>
#include <gtest/gtest.h>

// Runs each test with German as the program's default locale, the way a German desktop sets it, so that any text
// that follows the locale would print a decimal comma or German month names.
class GermanDefaultLocale : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};
