/*
 * Checks the app chips over a settings store and list model whose defaults, app listing and
 * install checker are fakes. A click on a chip's remove button goes through onRemove to the model,
 * which changes the store; the model then signals a change, and the visible apps are handed to
 * setApps() again. Two tests do without that wiring and call setApps() themselves, one with the
 * install checker reading a temporary folder and one with no model. Chips are found by object
 * name: the list's identifier, ".chip." and the app id.
 */
#include "Views/Settings/Logic/AppListModel.h"
#include "Views/Settings/Widgets/AppChipsView.h"

#include "AppListFakes.h"
#include "DesktopChecker.h"
#include "Fakes/FakeUserDefaults.h"

#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

// Prefix of the object names: the view is built with it and the lookups repeat it, so both must
// use the same text.
constexpr auto kList = "settings.privacy.protected";

// The chips over a protected list, wired the way a pane wires them: remove goes to the model, every store change
// shows the list again.
class AppChipsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The three entries differ on purpose: "evil" is stored under another name than the
        // installed one, "b" matches, and "gone" is not installed and so gets no chip.
        store.update([](VimoSettings& s) { s.protectedApps = {{"evil", "stored"}, {"b", "Bee"}, {"gone", "Gone"}}; });
        installed.names = {{"evil", "<b>Evil</b> & <i>co</i>"}, {"b", "Bee"}};
        view.onRemove = [this](const QString& id) { model.remove(id); };
        view.onAdd = [this] { ++adds; };
        QObject::connect(&model, &AppListModel::changed, &view, [this] { view.setApps(model.visibleApps()); });
        // The store was filled before the connection was made, so the first list has to be shown
        // by hand.
        view.setApps(model.visibleApps());
        view.resize(400, 100);
        view.show();
    }
    QWidget* chip(const char* id) const {
        return view.findChild<QWidget*>(QString::fromUtf8(kList) + QStringLiteral(".chip.") + QString::fromUtf8(id));
    }

    // Members are built in this order and destroyed in reverse. The model is made from the store
    // and the two fakes, so they come first, and the view goes before the model it listens to.
    std::shared_ptr<test::FakeUserDefaults> defaults = std::make_shared<test::FakeUserDefaults>();
    SettingsStore store{defaults};
    test::FakeAppListing listing;
    test::FakeInstallChecker installed;
    AppListModel model{store, listing, installed, &VimoSettings::protectedApps};
    AppChipsView view{QString::fromUtf8(kList)};
    int adds = 0;
};

// The order is compared as top * 1000 + left, which is reading order while lefts stay below 1000;
// the view is 400 wide. A chip on a lower row therefore counts as later even when it sits further
// left.
TEST_F(AppChipsViewTest, ShowsOneChipPerInstalledAppAndTheAddChip) {
    EXPECT_NE(chip("evil"), nullptr);
    EXPECT_NE(chip("b"), nullptr);
    EXPECT_EQ(chip("gone"), nullptr);
    QToolButton* add = view.findChild<QToolButton*>(QString::fromUtf8(kList) + QStringLiteral(".add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("Add App…"));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(adds, 1);
    // The add chip comes after the chips.
    EXPECT_GT(add->geometry().left() + add->geometry().top() * 1000,
              chip("b")->geometry().left() + chip("b")->geometry().top() * 1000);
}

TEST_F(AppChipsViewTest, AnAppNameHoldingMarkupShowsAsTyped) {
    QLabel* name = chip("evil")->findChild<QLabel*>(QStringLiteral("name"));
    ASSERT_NE(name, nullptr);
    // QLabel's default format guesses whether a text is rich, and would render the tags of this
    // name instead of showing them.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), QStringLiteral("<b>Evil</b> & <i>co</i>"));
    QLabel* glyph = chip("evil")->findChild<QLabel*>(QStringLiteral("glyph"));
    EXPECT_EQ(glyph->textFormat(), Qt::PlainText);
    // Without an icon the glyph is the name's first character, here the bracket that opens the
    // tag.
    EXPECT_EQ(glyph->text(), QStringLiteral("<"));
    QToolButton* remove = chip("evil")->findChild<QToolButton*>(QStringLiteral("remove"));
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove <b>Evil</b> & <i>co</i>"));
}

TEST_F(AppChipsViewTest, TheRemoveMarkBrightensWhileThePointerIsOverItsChip) {
    QToolButton* remove = chip("b")->findChild<QToolButton*>(QStringLiteral("remove"));
    const QString quiet = remove->styleSheet();
    QEvent enter(QEvent::Enter);
    // sendEvent() delivers the event before it returns, so the style can be compared at once and
    // no real pointer has to move.
    QCoreApplication::sendEvent(chip("b"), &enter);
    EXPECT_NE(remove->styleSheet(), quiet);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(chip("b"), &leave);
    EXPECT_EQ(remove->styleSheet(), quiet);
}

TEST_F(AppChipsViewTest, RemovingAChipRemovesTheAppFromTheStoredList) {
    QTest::mouseClick(chip("b")->findChild<QToolButton*>(QStringLiteral("remove")), Qt::LeftButton);
    // No event loop runs here, so deferred deletions are carried out by hand; a chip waiting in
    // deleteLater() would still be found by its name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // "gone" has no chip but stays stored, and "evil" keeps its stored name: removing one app
    // leaves the other entries as they were.
    EXPECT_EQ(store.snapshot().protectedApps, (QList<AppRef>{{"evil", "stored"}, {"gone", "Gone"}}));
    EXPECT_EQ(chip("b"), nullptr);
    EXPECT_NE(chip("evil"), nullptr);
}

// The default protected list names Slack by its macOS identifier; its chip shows once slack.desktop is installed.
TEST(AppChipsPresetTest, ADefaultChipShowsOnceItsDesktopEntryIsInstalled) {
    test::DesktopChecker desktop;
    SettingsStore store(std::make_shared<test::FakeUserDefaults>());
    test::FakeAppListing listing;
    // The store is left untouched, so the model works on the default protected list.
    AppListModel model(store, listing, desktop.checker, &VimoSettings::protectedApps);
    AppChipsView view(QString::fromUtf8(kList));
    const QString slackChip = QString::fromUtf8(kList) + QStringLiteral(".chip.com.tinyspeck.slackmacgap");

    view.setApps(model.visibleApps());
    EXPECT_EQ(view.findChild<QWidget*>(slackChip), nullptr);

    ASSERT_TRUE(desktop.installSlack());
    // The test has no signal for a newly installed app, so the visible list is computed and shown
    // again by hand.
    view.setApps(model.visibleApps());
    QWidget* chip = view.findChild<QWidget*>(slackChip);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->findChild<QLabel*>(QStringLiteral("name"))->text(), QStringLiteral("Slack"));
}

TEST(AppChipsGlyphTest, TheGlyphShowsTheIconOrElseTheFirstLetter) {
    AppChipsView view(QStringLiteral("settings.paste.ai"));
    // Set before setApps(), so that the chips made there can ask it. A null icon makes the glyph
    // fall back to a letter.
    view.iconFor = [](const QString& id) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::red);
        return id == QLatin1String("with") ? QIcon(pixmap) : QIcon();
    };
    // One app for each outcome: an icon and no text, the first letter in upper case ("quiet" gives
    // "Q"), and neither for an empty name.
    view.setApps({{"with", "With Icon"}, {"without", "quiet"}, {"empty", ""}});
    auto glyph = [&](const char* id) {
        return view.findChild<QWidget*>(QStringLiteral("settings.paste.ai.chip.") + QString::fromUtf8(id))
            ->findChild<QLabel*>(QStringLiteral("glyph"));
    };
    EXPECT_FALSE(glyph("with")->pixmap().isNull());
    EXPECT_TRUE(glyph("with")->text().isEmpty());
    EXPECT_EQ(glyph("without")->text(), QStringLiteral("Q"));
    EXPECT_TRUE(glyph("empty")->text().isEmpty());
    EXPECT_TRUE(glyph("empty")->pixmap().isNull());
}

} // namespace
