/*
 * Tests the update preferences form and the view model behind it, over the stub and over the
 * standard service. A click goes through the view model to the service, and the form then shows
 * what the service answers rather than what was clicked. It reads the service again when shown,
 * but does not follow changes made elsewhere in the meantime. A fixed clock, locale and time zone
 * make the date texts exact.
 */
#include "BelorUpdater/StubUpdaterService.h"
#include "BelorUpdater/Views/UpdatePreferencesView.h"
#include "UpdaterFakes.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vimo;
using namespace vimo::test;

namespace {

const QLocale kLocale(QLocale::English, QLocale::UnitedStates);
const QTimeZone kZone("UTC");
const QDateTime kWhen = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC); // 2023-11-14 22:13:20 UTC

// The form over a service, dates in a fixed locale and time zone.
struct Form {
    // The view takes over the view model, which works on the caller's service, so the service must
    // outlive the form. Tests declare it first for that reason.
    explicit Form(UpdaterService& service)
        : view(std::make_unique<UpdatePreferencesViewModel>(service, kLocale, kZone)) {
        toggle = view.findChild<QCheckBox*>("updates.automaticallyChecks");
        lastChecked = view.findChild<QLabel*>("updates.lastChecked");
        checkNow = view.findChild<QPushButton*>("updates.checkNow");
    }
    UpdatePreferencesView view;
    // Borrowed from the view, and null if no child has the expected object name.
    QCheckBox* toggle = nullptr;
    QLabel* lastChecked = nullptr;
    QPushButton* checkNow = nullptr;
};

} // namespace

TEST(UpdatePreferencesViewModelTest, LastCheckedIsNeverUntilACheckThenTheDateInTheUsersStyle) {
    // One instant in three styles. 22:13 UTC is 23:13 in Berlin, one hour ahead in November, and
    // 07:13 on the next day in Tokyo, nine hours ahead. Seconds are left out. The U.S. text has a
    // narrow no-break space (U+202F) before PM, so an ordinary space would not match.
    struct Case {
        QLocale locale;
        QTimeZone zone;
        QString expected;
    } cases[] = {
        {kLocale, kZone, QStringLiteral("Nov 14, 2023, 10:13\u202FPM")},
        {QLocale(QLocale::German, QLocale::Germany), QTimeZone("Europe/Berlin"), QStringLiteral("14.11.2023, 23:13")},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QTimeZone("Asia/Tokyo"),
         QStringLiteral("15 Nov 2023, 07:13")},
    };
    for (const Case& c : cases) {
        StubUpdaterService stub([] { return kWhen; });
        UpdatePreferencesViewModel model(stub, c.locale, c.zone);
        EXPECT_EQ(model.lastCheckedDescription(), "Never");
        model.checkNow();
        EXPECT_EQ(model.lastCheckedDescription(), c.expected) << qPrintable(c.locale.name());
    }
}

TEST(UpdatePreferencesViewTest, OverTheStubTheToggleFlipsInMemoryAndCheckNowOnlyStampsTheTime) {
    StubUpdaterService stub([] { return kWhen; });
    Form form(stub);
    // A renamed child would give a null pointer, so stop before it is used.
    ASSERT_TRUE(form.toggle && form.lastChecked && form.checkNow);
    form.view.show();
    EXPECT_EQ(form.toggle->text(), "Check for updates automatically");
    EXPECT_EQ(form.checkNow->text(), "Check Now");
    EXPECT_TRUE(form.toggle->isChecked());
    EXPECT_EQ(form.lastChecked->text(), "Never");

    QTest::mouseClick(form.toggle, Qt::LeftButton);
    EXPECT_FALSE(stub.automaticallyChecks());
    EXPECT_FALSE(form.toggle->isChecked());

    QTest::mouseClick(form.checkNow, Qt::LeftButton);
    EXPECT_EQ(form.lastChecked->text(), "Nov 14, 2023, 10:13\u202FPM");
    EXPECT_EQ(stub.state(), UpdaterState::idle());
    // Checking now must not bring back the choice switched off above.
    EXPECT_FALSE(stub.automaticallyChecks());
    EXPECT_GE(form.view.minimumWidth(), 420);
}

TEST(UpdatePreferencesViewTest, OverTheStandardServiceTheToggleStoresAndShowsWhatIsReallyStored) {
    ServiceOverFakeFramework s;
    // The service reads this clock on each check, so setting it after construction still counts.
    s.now = kWhen;
    s.service->start();
    // Drops the calls from start(), leaving just what the click causes.
    s.framework->calls.clear();
    Form form(*s.service);
    form.view.show();
    EXPECT_FALSE(form.toggle->isChecked()); // nothing stored yet
    EXPECT_EQ(form.lastChecked->text(), "Never");

    QTest::mouseClick(form.toggle, Qt::LeftButton);
    EXPECT_TRUE(form.toggle->isChecked());
    EXPECT_EQ(s.defaults->values.value(UpdaterDefaultsKeys::automaticallyChecks()), "true");
    EXPECT_EQ(s.framework->calls, QStringList{"automaticallyChecks=true"});

    // A write the store refuses: the switch springs back to what is stored.
    s.defaults->failWrites = true;
    // The click itself would uncheck the box. The write fails, the service still reads "true", and
    // the form takes that over, so the box stays checked and the framework stays on.
    QTest::mouseClick(form.toggle, Qt::LeftButton);
    EXPECT_TRUE(form.toggle->isChecked());
    EXPECT_TRUE(s.framework->automaticallyChecks);
    s.defaults->failWrites = false;

    QTest::mouseClick(form.checkNow, Qt::LeftButton);
    EXPECT_EQ(s.framework->calls.last(), "checkForUpdates");
    EXPECT_EQ(form.lastChecked->text(), "Nov 14, 2023, 10:13\u202FPM");
}

// Being shown is what refreshes the form.
TEST(UpdatePreferencesViewTest, TheFormReadsTheServiceAgainWhenItIsShown) {
    ServiceOverFakeFramework s;
    s.now = kWhen;
    Form form(*s.service);
    form.view.show();
    form.view.hide();
    // Changed behind the form's back while it was hidden.
    s.service->checkForUpdatesInBackground();
    // Written straight into the store, past the service's setter, so nobody is told of the change.
    s.defaults->values.insert(UpdaterDefaultsKeys::automaticallyChecks(), "true");
    // Still the old text: a hidden form does not pick up the check made meanwhile.
    EXPECT_EQ(form.lastChecked->text(), "Never");
    form.view.show();
    EXPECT_EQ(form.lastChecked->text(), "Nov 14, 2023, 10:13\u202FPM");
    EXPECT_TRUE(form.toggle->isChecked());
}
