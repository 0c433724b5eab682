// The settings window's models over a real store whose user defaults count writes: the write path, what the
// models announce, the section table and the texts of the panes and sheets.
#include "BelorDesign/Components/BelorSettingsSectionFilter.h"
#include "Fakes/FakeDateProvider.h"
#include "Fakes/FakeUserDefaults.h"
#include "Fakes/SettingsFakes.h"
#include "Views/Settings/Logic/AboutSettingsModel.h"
#include "Views/Settings/Logic/GeneralSettingsModel.h"
#include "Views/Settings/Logic/SettingsConfirmation.h"
#include "Views/Settings/Logic/SettingsSections.h"
#include "Views/Settings/Logic/VimoMarkGeometry.h"

#include "../../Panel/QStringPrinter.h"

#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

// Writes are counted under this key alone, so anything written under another key does not disturb
// the counts.
const QString kKey = QString::fromLatin1(SettingsStore::kSettingsKey);

// A fresh store for each test, with fake user defaults beneath it. Members are built in the order
// they are declared, so defaults must stay above store, which takes it in its initialiser.
struct StoreFixture : ::testing::Test {
    std::shared_ptr<test::FakeUserDefaults> defaults = std::make_shared<test::FakeUserDefaults>();
    SettingsStore store{defaults};
    int published = 0;
    QObject context;
    void SetUp() override {
        // The counter goes back to 0 after subscribing, so that a call made by subscribe() itself
        // would not count as a change.
        store.subscribe(&context, [this](const VimoSettings&) { ++published; });
        published = 0;
    }
    // Counts how often the key occurs in the list of writes, so two writes of the same record
    // count as two.
    qsizetype writes() const { return defaults->writes().count(kKey); }
};

} // namespace

using SettingsPaneModelTest = StoreFixture;

TEST_F(SettingsPaneModelTest, OnlyARealChangeIsWrittenPublishedAndAnnounced) {
    SettingsPaneModel model(store);
    QSignalSpy announced(&model, &SettingsPaneModel::changed);
    const VimoSettings defaultsRecord = VimoSettings::defaults();
    // The cases share one store and run in order, each starting from what the last one left. The
    // third is a repeat only because the second has just stored true, and setting maxAgeDays to
    // none changes nothing only while it still holds its default.
    struct Case {
        const char* name;
        std::function<void()> write;
        int writes, published, announced;
    } cases[] = {
        {"the stored value again", [&] { model.set(&VimoSettings::showInDock, defaultsRecord.showInDock); }, 0, 0, 0},
        {"a new value", [&] { model.set(&VimoSettings::showInDock, true); }, 1, 1, 1},
        {"that value again, through a binding", [&] { model.binding(&VimoSettings::showInDock).set(true); }, 0, 0, 0},
        {"another field, through a binding",
         [&] { model.binding(&VimoSettings::panelPosition).set(PanelPosition::menuBar); }, 1, 1, 1},
        {"an optional field to none", [&] { model.set(&VimoSettings::maxAgeDays, std::optional<qint64>()); }, 0, 0, 0},
        {"an optional field to a value", [&] { model.set(&VimoSettings::maxAgeDays, std::optional<qint64>(30)); }, 1, 1,
         1},
    };
    for (const Case& c : cases) {
        // The totals run on through the whole table, so each case is judged by the difference it
        // makes.
        const qsizetype writesBefore = writes();
        const int publishedBefore = published;
        const qsizetype announcedBefore = announced.count();
        c.write();
        EXPECT_EQ(writes() - writesBefore, c.writes) << c.name;
        EXPECT_EQ(published - publishedBefore, c.published) << c.name;
        EXPECT_EQ(announced.count() - announcedBefore, c.announced) << c.name;
    }
    // The end state shows that each write changed its own field and kept the others, which
    // counting alone would not reveal.
    const VimoSettings now = store.snapshot();
    EXPECT_TRUE(now.showInDock);
    EXPECT_EQ(now.panelPosition, PanelPosition::menuBar);
    EXPECT_EQ(now.maxAgeDays, std::optional<qint64>(30));
    // Decodes what reached the user defaults and compares the whole record, so the stored form
    // must agree with the one in memory.
    EXPECT_EQ(VimoSettings::fromJson(*defaults->value(kKey)), now);
}

// A pane that reads its binding when told to must see the new value. The store's willChange() comes while the old
// record is still stored; the model tells panes after the store's changed().
TEST_F(SettingsPaneModelTest, APaneToldOfAChangeReadsTheNewValue) {
    SettingsPaneModel model(store);
    const auto binding = model.binding(&VimoSettings::showInDock);
    QList<bool> seenAtWillChange, seenWhenTold;
    // Both handlers read through the same binding, so the two lists differ only in the moment of
    // reading.
    QObject::connect(&store, &SettingsStore::willChange, &context, [&] { seenAtWillChange << binding.get(); });
    QObject::connect(&model, &SettingsPaneModel::changed, &context, [&] { seenWhenTold << binding.get(); });
    // Starting from false, the first set is seen as false before and true after, the second as
    // true before and false after. A model that passed willChange straight on would give panes the
    // first list.
    binding.set(true);
    binding.set(false);
    EXPECT_EQ(seenAtWillChange, QList<bool>({false, true})) << "the store's willChange comes before the change";
    EXPECT_EQ(seenWhenTold, QList<bool>({true, false}));
}

TEST_F(SettingsPaneModelTest, EveryModelAnnouncesAChangeMadeThroughAnyOtherOrByAReset) {
    test::FakeLoginItem login;
    // Two models on one store that do not know each other; what one writes can reach the other
    // only through the store.
    SettingsPaneModel plain(store);
    GeneralSettingsModel general(store, login);
    QSignalSpy plainSpy(&plain, &SettingsPaneModel::changed), generalSpy(&general, &SettingsPaneModel::changed);
    plain.set(&VimoSettings::showPreviewPane, false);
    EXPECT_EQ(plainSpy.count(), 1);
    EXPECT_EQ(generalSpy.count(), 1);
    // The preview pane was switched off above, so this reset has something to restore and counts
    // as one change for both models.
    store.resetToDefaults();
    EXPECT_EQ(plainSpy.count(), 2);
    EXPECT_EQ(generalSpy.count(), 2);
    store.resetToDefaults(); // nothing left to reset
    EXPECT_EQ(plainSpy.count(), 2);
    // One write for the preview pane and one for the first reset; the second reset adds none.
    EXPECT_EQ(writes(), 2);
}

TEST_F(SettingsPaneModelTest, AChangeMadeOnAnotherThreadReachesThePaneOnItsOwn) {
    SettingsPaneModel model(store);
    const auto binding = model.binding(&VimoSettings::showInDock);
    QList<std::pair<bool, bool>> told; // (value read, on the model's thread)
    // Notes the thread as well as the value, since a pane must be told on the thread its model
    // lives on.
    QObject::connect(&model, &SettingsPaneModel::changed, &context, [&] {
        told.append({binding.get(), QThread::currentThread() == model.thread()});
    });
    // QThread::create() returns a thread that has not started and that the caller owns, hence the
    // unique_ptr. The store is updated directly, not through the model, so the change comes from
    // outside it.
    std::unique_ptr<QThread> writer(
        QThread::create([&] { store.update([](VimoSettings& s) { s.showInDock = true; }); }));
    writer->start();
    // wait() blocks without running this thread's event loop. The change is stored by then, but
    // the news is still queued, so told must be empty; a handler called directly on the writer's
    // thread would already have filled it.
    writer->wait();
    EXPECT_TRUE(told.isEmpty());
    // Delivers the queued call here. One entry is expected, holding the new value and the right
    // thread.
    QCoreApplication::processEvents();
    EXPECT_EQ(told, (QList<std::pair<bool, bool>>{{true, true}}));
}

TEST(GeneralSettingsModelTest, LaunchAtLoginShowsTheSystemsStateAndWhyAChangeFailed) {
    auto defaults = std::make_shared<test::FakeUserDefaults>();
    SettingsStore store(defaults);
    test::FakeLoginItem login;
    login.enabled = true;
    GeneralSettingsModel model(store, login);
    QSignalSpy announced(&model, &SettingsPaneModel::changed);
    EXPECT_TRUE(model.launchAtLogin());
    EXPECT_FALSE(model.loginError());

    // While a refusal is set, the fake turns the change down and this text becomes the end of the
    // line the pane shows.
    login.refusal = QStringLiteral("The folder /home/u/.config/autostart could not be created.");
    // The switch must not follow the request: after a failure the model still reports the login
    // item's own state, here on.
    model.setLaunchAtLogin(false);
    EXPECT_TRUE(model.launchAtLogin()) << "the switch shows what the system really has";
    EXPECT_EQ(model.loginError(), QStringLiteral("Couldn\u2019t change Launch at Login: The folder "
                                                 "/home/u/.config/autostart could not be created."));
    // Coming back to the pane reads the state again and leaves the line as it is.
    login.refusal.reset();
    login.enabled = false; // switched off outside the program
    // The model does not notice the outside change by itself; it has to be told to read. The error
    // remains because reading is not a successful change.
    model.readLaunchAtLogin();
    EXPECT_FALSE(model.launchAtLogin());
    EXPECT_TRUE(model.loginError());

    model.setLaunchAtLogin(true);
    EXPECT_TRUE(model.launchAtLogin());
    EXPECT_FALSE(model.loginError()) << "a change that works takes the line away";
    // Three steps changed what the pane shows: the refused change, the reading of the new state
    // and the change that worked.
    EXPECT_EQ(announced.count(), 3);
    EXPECT_TRUE(defaults->writes().isEmpty()) << "launch at login is not part of the settings record";
}

TEST(SettingsSectionsTest, TheSidebarTableAndWhatItsSearchFinds) {
    const auto& sections = settingsSidebarSections();
    QStringList ids, titles, symbols;
    for (const auto& s : sections) {
        ids << s.id;
        titles << s.title;
        symbols << s.systemImage;
    }
    EXPECT_EQ(titles,
              QStringList({"General", "History", "Privacy", "Paste", "Cleanup", "Updates", "Advanced", "About"}));
    // A section's id is its title, so renaming a section also changes its id.
    EXPECT_EQ(ids, titles);
    EXPECT_EQ(symbols, QStringList({"gearshape", "clock", "shield", "doc.on.clipboard", "line.3.horizontal.decrease",
                                    "arrow.down.circle", "wrench", "info.circle"}));
    // The indexes rest on the order checked above: 5 is Updates and 0 is General.
    EXPECT_EQ(sections[5].searchKeywords, QStringList({"update", "version", "homebrew", "check"}));
    EXPECT_EQ(sections[0].searchKeywords,
              QStringList({"launch", "login", "dock", "shortcut", "hotkey", "panel", "position", "preview"}));

    // Case and outer blanks are ignored, and keywords count as well as titles: "homebrew" finds
    // Updates, whose title does not contain it. A query of nothing but white space is no filter
    // and leaves all sections. Several hits keep the sidebar's order, so Updates comes before
    // About.
    struct Case {
        const char* query;
        QStringList expected;
    } cases[] = {
        {"kvm", {"Advanced"}},
        {"Barrier", {"Advanced"}},
        {"homebrew", {"Updates"}},
        {"version", {"Updates", "About"}},
        {"", titles},
        {"   \n", titles},
        {"  OCR ", {"History"}},
        {"AI", {"Paste"}},
        {"nothing like this", {}},
    };
    for (const Case& c : cases) {
        QStringList found;
        for (const auto& s : BelorSettingsSectionFilter::filter(sections, QString::fromUtf8(c.query)))
            found << s.title;
        EXPECT_EQ(found, c.expected) << c.query;
    }
}

// Version and build each have their own fallback, 1.0.0 and 1. The last check relies on this: a
// line starting with "Version 0." cannot be the fallback, so the program's own keys must have been
// found.
TEST(AboutSettingsModelTest, VersionLineAndNoticeOfRights) {
    // Noon in the middle of the year, so the notice reads 2025 in whatever time zone the test
    // runs.
    const test::FakeDateProvider july2025(Date::fromDateTime(QDateTime(QDate(2025, 7, 1), QTime(12, 0), Qt::UTC)));
    // A value counts only if it really is a string: the number 2 and true fall back, although
    // QVariant could turn both into text. With the version alone present, the build still reads 1.
    // Markup is passed through unchanged, neither removed nor escaped.
    struct Case {
        const char* name;
        std::optional<QVariantMap> info;
        QString expected;
    } cases[] = {
        {"no dictionary", std::nullopt, "Version 1.0.0 (1)"},
        {"no version keys", QVariantMap{{"Other", "x"}}, "Version 1.0.0 (1)"},
        {"keys that hold no string", QVariantMap{{"CFBundleShortVersionString", 2}, {"CFBundleVersion", true}},
         "Version 1.0.0 (1)"},
        {"both keys", QVariantMap{{"CFBundleShortVersionString", "0.1.0"}, {"CFBundleVersion", "42"}},
         "Version 0.1.0 (42)"},
        {"markup stays text", QVariantMap{{"CFBundleShortVersionString", "<b>2</b>"}}, "Version <b>2</b> (1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AboutSettingsModel(c.info, july2025, QCalendar()).versionLine(), c.expected) << c.name;

    EXPECT_EQ(AboutSettingsModel(std::nullopt, july2025, QCalendar()).copyright(),
              QStringLiteral("\u00a9 2025 Belorsoft"));
    // ASSERT stops the test here if there is no URL; EXPECT would go on to the next line, which
    // dereferences it.
    ASSERT_TRUE(AboutSettingsModel::feedbackURL());
    EXPECT_EQ(AboutSettingsModel::feedbackURL()->scheme(), QStringLiteral("mailto"));
    ASSERT_TRUE(AboutSettingsModel::allAppsURL());
    EXPECT_EQ(AboutSettingsModel::allAppsURL()->scheme(), QStringLiteral("https"));
    // This build's own keys give its version.
    EXPECT_TRUE(AboutSettingsModel(AboutSettingsModel::programInfo(), july2025, QCalendar())
                    .versionLine()
                    .startsWith(QStringLiteral("Version 0.")));
}

TEST(SettingsConfirmationTest, TitlesButtonsAndMessages) {
    // Exactly 1 takes the singular and 0 takes the plural like 2. 12345 is written without a
    // thousands separator. The id stays the same whatever the count, so it names the kind of
    // question and not one particular sheet.
    struct Case {
        SettingsConfirmation confirmation;
        const char* id;
        const char* title;
        const char* confirm;
        QString message;
    } cases[] = {
        {SettingsConfirmation::clearHistory(1), "clearHistory", "Clear History?", "Clear",
         "This removes 1 clip. Pinned clips are kept. This can\u2019t be undone."},
        {SettingsConfirmation::clearHistory(0), "clearHistory", "Clear History?", "Clear",
         "This removes 0 clips. Pinned clips are kept. This can\u2019t be undone."},
        {SettingsConfirmation::clearHistory(2), "clearHistory", "Clear History?", "Clear",
         "This removes 2 clips. Pinned clips are kept. This can\u2019t be undone."},
        {SettingsConfirmation::clearHistory(12345), "clearHistory", "Clear History?", "Clear",
         "This removes 12345 clips. Pinned clips are kept. This can\u2019t be undone."},
        {SettingsConfirmation::resetSettings(), "resetSettings", "Reset All Settings?", "Reset",
         "This resets all settings to their defaults. Your clips are kept. This can\u2019t be undone."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.confirmation.id(), c.id);
        EXPECT_EQ(c.confirmation.title(), c.title);
        EXPECT_EQ(c.confirmation.confirmTitle(), c.confirm);
        EXPECT_EQ(c.confirmation.message(), c.message);
    }
}

TEST(VimoMarkGeometryTest, MeasuresFollowTheSide) {
    // A side of 100 lets the measures be read as percentages. The box runs from 21 to 79, leaving
    // the same margin on each side.
    const auto g = VimoMarkGeometry::glyph(100);
    EXPECT_EQ(g.box, QRectF(21, 21, 58, 58));
    // 4.524 is 0.078 of the 58 wide box.
    EXPECT_NEAR(g.lineWidth, 4.524, 1e-9);
    // Each card is 40.6 wide; its outline runs half a line inside.
    EXPECT_NEAR(g.back.boundingRect().width(), 40.6 - 4.524, 1e-6);
    // The back card touches the left edge of the box and the front card the right and bottom
    // edges. Half a line is 2.262, so the paths start at 23.262 and end at 76.738, and the drawn
    // strokes stay inside the box.
    EXPECT_NEAR(g.back.boundingRect().left(), 21 + 4.524 / 2, 1e-6);
    EXPECT_NEAR(g.front.boundingRect().right(), 79 - 4.524 / 2, 1e-6);
    EXPECT_NEAR(g.front.boundingRect().bottom(), 79 - 4.524 / 2, 1e-6);
    // The gap is the front card's square grown by 3.77 on every side.
    EXPECT_NEAR(g.gap.boundingRect().left(), 79 - 40.6 - 3.77, 1e-6);
    // From 34.63 the gap is 48.14 wide and ends at 82.77, beyond the box's edge at 79, because it
    // grows on the outer sides too.
    EXPECT_NEAR(g.gap.boundingRect().width(), 40.6 + 2 * 3.77, 1e-6);
    // The ring grows with the side but is at least 1 wide. At 1.85 percent a side of 54 would give
    // 0.999, so it gets exactly 1, while 72 gives more than 1.
    EXPECT_NEAR(VimoMarkGeometry::ringWidth(100), 1.85, 1e-9);
    for (qreal small : {20.0, 52.0, 54.0})
        EXPECT_EQ(VimoMarkGeometry::ringWidth(small), 1.0) << small;
    EXPECT_GT(VimoMarkGeometry::ringWidth(72), 1.0);
    // The same 8.7 is left on every side: 8.7 + 82.6 + 8.7 makes 100. QRectF compares with a small
    // tolerance, so EXPECT_EQ will do for these fractions.
    EXPECT_EQ(VimoMarkGeometry::innerRect(100), QRectF(8.7, 8.7, 82.6, 82.6));
}
