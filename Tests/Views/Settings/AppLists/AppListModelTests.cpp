/*
 * Checks which entries of a stored app list are shown, what the picker offers and what is written
 * back, and then the arithmetic that lays out chips. The fixture puts a model over a settings
 * store with fake defaults; SetUp() and storeList() change the list and then reset the write
 * count, so writes() covers only what came after. Catalog scans wait in the fake listing until a
 * test answers them by number. The static functions and the layout are called directly with lists
 * given as arguments.
 */
#include "Views/Settings/Logic/AppListModel.h"
#include "Views/Settings/Logic/ChipFlowLayout.h"

#include "AppListFakes.h"
#include "DesktopChecker.h"
#include "Fakes/FakeUserDefaults.h"
#include "Models/AppPresets.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

AppRef app(const char* id, const char* name) {
    return {QString::fromUtf8(id), QString::fromUtf8(name)};
}

QStringList ids(const QList<AppRef>& apps) {
    QStringList out;
    for (const AppRef& a : apps)
        out.append(a.bundleID);
    return out;
}

class AppListModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A new store starts with the default protected apps, so the list is emptied for a known
        // start.
        store.update([](VimoSettings& s) { s.protectedApps.clear(); });
        writesBefore = defaults->writes().size();
    }
    void storeList(const QList<AppRef>& apps) {
        store.update([&](VimoSettings& s) { s.protectedApps = apps; });
        writesBefore = defaults->writes().size();
    }
    QList<AppRef> stored() const { return store.snapshot().protectedApps; }
    // Counted from the last baseline, whichever key was written.
    qsizetype writes() const { return defaults->writes().size() - writesBefore; }

    std::shared_ptr<test::FakeUserDefaults> defaults = std::make_shared<test::FakeUserDefaults>();
    SettingsStore store{defaults};
    test::FakeAppListing listing;
    test::FakeInstallChecker installed;
    AppListModel model{store, listing, installed, &VimoSettings::protectedApps};
    qsizetype writesBefore = 0;
};

TEST_F(AppListModelTest, VisibleKeepsInstalledEntriesInOrderUnderTheirCurrentNames) {
    installed.names = {{"b", "Bee.app"}, {"c", "Sea.APP"}, {"d", ".app"}};
    // "a" is not installed and drops out, while the second "b" stays. The ending ".app" is cut
    // only in lower case, so "Sea.APP" keeps it, and a name that is nothing but ".app" becomes
    // empty.
    const QList<AppRef> shown = AppListModel::visible(
        {app("a", "A"), app("b", "old"), app("c", "C"), app("b", "dup"), app("d", "D")}, installed);
    EXPECT_EQ(shown, (QList<AppRef>{app("b", "Bee"), app("c", "Sea.APP"), app("b", "Bee"), app("d", "")}));
}

// The default lists hold macOS identifiers; the real checker finds their desktop entries through the alias table.
TEST(AppListAliasTest, APresetEntryShowsOnceItsDesktopEntryIsInstalled) {
    test::DesktopChecker desktop;
    const QList<AppRef> defaults = AppPresets::apps(AppPresets::protectedApps(), 1);
    EXPECT_TRUE(AppListModel::visible(defaults, desktop.checker).isEmpty());

    ASSERT_TRUE(desktop.installSlack());
    EXPECT_EQ(AppListModel::visible(defaults, desktop.checker),
              (QList<AppRef>{app("com.tinyspeck.slackmacgap", "Slack")}));
}

TEST_F(AppListModelTest, PickerEntriesOfferTheCatalogThenListedExtrasSortedByName) {
    const QList<AppListModel::Entry> catalog{
        {app("z", "zed"), true}, {app("a", "Alpha"), false}, {app("z", "Zed again"), false}, {app("m", "Same"), true}};
    // The catalog wins over the stored list: "a" is offered as "Alpha", not "Stored A", and of the
    // two "z" entries the first stays. "x" and "q" are only in the stored list and are added with
    // the flag false. Sorting ignores case, so "beta" comes before "Same", and of the equal names
    // "Same" and "same" the catalog's comes first.
    const QList<AppListModel::Entry> entries =
        AppListModel::pickerEntries(catalog, {app("a", "Stored A"), app("x", "same"), app("q", "beta")});
    EXPECT_EQ(entries, (QList<AppListModel::Entry>{{app("a", "Alpha"), false},
                                                   {app("q", "beta"), false},
                                                   {app("m", "Same"), true},
                                                   {app("x", "same"), false},
                                                   {app("z", "zed"), true}}));
    EXPECT_EQ(AppListModel::pickerEntries({}, {app("b", "B")}), (QList<AppListModel::Entry>{{app("b", "B"), false}}));
}

TEST_F(AppListModelTest, ApplyReplacesOnlyTheVisiblePartOfTheStoredList) {
    installed.names = {{"b", "B"}, {"c", "C"}, {"d", "D"}};
    storeList({app("a", "A"), app("b", "B"), app("c", "C")});
    // Drops scans that may already be waiting, so the one started next is number 0.
    listing.pending.clear();
    model.loadCatalog();
    listing.answer(0, {{app("b", "B"), false}, {app("c", "C"), false}, {app("d", "D"), true}});

    // "b" is visible but not selected and goes, "c" stays, and "d" is added from the catalog. "a"
    // is not installed, so the user could not have chosen it, and it must survive.
    model.apply({QStringLiteral("c"), QStringLiteral("d")});
    EXPECT_EQ(stored(), (QList<AppRef>{app("a", "A"), app("c", "C"), app("d", "D")}));
    EXPECT_EQ(ids(model.visibleApps()), (QStringList{"c", "d"}));
    EXPECT_EQ(writes(), 1);

    model.apply(model.selection()); // Done without a change
    EXPECT_EQ(writes(), 1);
}

TEST_F(AppListModelTest, ApplyKeepsStoredNamesAndStoresNewAppsUnderTheCatalogName) {
    installed.names = {{"b", "Bee Now"}, {"d", "Dee"}};
    storeList({app("b", "Bee Stored")});
    model.loadCatalog();
    listing.answer(0, {{app("b", "Bee Now"), false}, {app("d", "Dee"), false}});
    // "b" keeps its stored name although the catalog has a newer one. "unknown" is in neither the
    // list nor the catalog and is left out.
    model.apply({QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("unknown")});
    EXPECT_EQ(stored(), (QList<AppRef>{app("b", "Bee Stored"), app("d", "Dee")}));
}

TEST_F(AppListModelTest, AListOfUninstalledAppsShowsNothingAndDoneWritesNothing) {
    storeList({app("a", "A"), app("e", "E")});
    EXPECT_TRUE(model.selection().isEmpty());
    EXPECT_TRUE(model.pickerEntries().isEmpty());
    // The selection is empty because nothing is visible; applying it must not be taken as a wish
    // to empty the stored list.
    model.apply(model.selection());
    EXPECT_EQ(stored(), (QList<AppRef>{app("a", "A"), app("e", "E")}));
    EXPECT_EQ(writes(), 0);
}

TEST_F(AppListModelTest, RemoveDropsEveryDuplicateAndKeepsTheOrder) {
    storeList({app("a", "A"), app("b", "B"), app("c", "C"), app("b", "B2")});
    model.remove(QStringLiteral("b"));
    EXPECT_EQ(stored(), (QList<AppRef>{app("a", "A"), app("c", "C")}));
    EXPECT_EQ(writes(), 1);
    // An id that is not in the list changes nothing, so nothing is written.
    model.remove(QStringLiteral("nothing"));
    EXPECT_EQ(writes(), 1);
}

// Scans started each time the list is shown can overlap and finish in any order.
TEST_F(AppListModelTest, OnlyTheNewestCatalogScanLands) {
    QSignalSpy catalogChanged(&model, &AppListModel::catalogChanged);
    model.loadCatalog();
    model.loadCatalog();
    // The second scan answers first and is taken. The older one then arrives late and is dropped
    // without a signal, so the count stays at 1.
    listing.answer(1, {{app("new", "New"), false}});
    listing.answer(0, {{app("old", "Old"), false}});
    EXPECT_EQ(model.catalog(), (QList<AppListModel::Entry>{{app("new", "New"), false}}));
    EXPECT_EQ(catalogChanged.count(), 1);
}

TEST_F(AppListModelTest, AnyStoreChangeAnnouncesTheList) {
    QSignalSpy willChange(&model, &AppListModel::willChange);
    QSignalSpy changed(&model, &AppListModel::changed);
    // The item limit has nothing to do with the app list: the model announces each real change of
    // the store, not just those to its own list.
    store.update([](VimoSettings& s) { s.maxItems += 1; });
    store.update([](VimoSettings& s) { s.maxItems += 0; }); // no change, no announcement
    EXPECT_EQ(willChange.count(), 1);
    EXPECT_EQ(changed.count(), 1);
}

TEST(ChipFlowLayoutTest, ArrangesRowsLeftToRight) {
    // The gap of 6 applies both between chips in a row and between rows.
    const ChipFlowLayout flow{6};
    struct Case {
        const char* what;
        int width;
        QList<QSize> sizes;
        ChipFlowLayout::Arrangement expected;
    };
    // Wrapping at 120: 50 + 6 + 60 = 116 fits, another 6 + 40 would not, so the third chip starts
    // a row at 26 + 6 = 32, and the whole is 116 by 58. A chip wider than the limit gets its own
    // row and widens the result to 150. In the last case the first row is 30 high, so the next
    // starts at 36 and the total is 36 + 5 = 41. A width of -1 never wraps: 50 + 6 + 60 + 6 + 70 =
    // 192.
    const QList<Case> cases{
        {"empty", 100, {}, {QSize(0, 0), {}}},
        {"no width: one row",
         -1,
         {{50, 26}, {60, 26}, {70, 20}},
         {QSize(192, 26), {QRect(0, 0, 50, 26), QRect(56, 0, 60, 26), QRect(122, 0, 70, 20)}}},
        {"wraps before the chip that passes the width",
         120,
         {{50, 26}, {60, 26}, {40, 26}},
         {QSize(116, 58), {QRect(0, 0, 50, 26), QRect(56, 0, 60, 26), QRect(0, 32, 40, 26)}}},
        {"too wide: alone at full width",
         100,
         {{30, 26}, {150, 26}, {20, 26}},
         {QSize(150, 90), {QRect(0, 0, 30, 26), QRect(0, 32, 150, 26), QRect(0, 64, 20, 26)}}},
        {"rows as high as their tallest chip",
         60,
         {{30, 10}, {20, 30}, {10, 5}},
         {QSize(56, 41), {QRect(0, 0, 30, 10), QRect(36, 0, 20, 30), QRect(0, 36, 10, 5)}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flow.arrange(c.width, c.sizes), c.expected) << c.what;
}

} // namespace
