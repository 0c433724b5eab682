// The settings window offscreen, driven by object name as a user would: clicks on the sidebar and the controls,
// keys in the recorder and the sheets. The store runs over user defaults that count writes.
#include "BelorDesign/Components/BelorShortcutRecorderModel.h"
#include "BelorDesign/Views/BelorButton.h"
#include "BelorDesign/Views/BelorSettingsShell.h"
#include "BelorDesign/Views/BelorShortcutRecorder.h"
#include "BelorUpdater/StubUpdaterService.h"
#include "Fakes/FakeUserDefaults.h"
#include "Fakes/SettingsFakes.h"
#include "Store/SettingsStore.h"
#include "Support/EventLoop.h"
#include "Views/Settings/Widgets/AboutSettingsView.h"
#include "Views/Settings/Widgets/ChoicePicker.h"
#include "Views/Settings/Widgets/GeneralSettingsView.h"
#include "Views/Settings/Widgets/SettingsConfirmationView.h"
#include "Views/Settings/Widgets/SettingsWindow.h"
#include "Views/Settings/Widgets/SettingsWindowDriver.h"
#include "Views/Settings/Widgets/UpdatesSettingsView.h"

#include "../../Panel/QStringPrinter.h"

#include <QAbstractAnimation>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

// Tests count writes under this key alone, which is the one the settings record is saved under.
const QString kKey = QString::fromLatin1(SettingsStore::kSettingsKey);

// An update service that counts what the pane asks of it.
class CountingUpdater final : public UpdaterService {
public:
    // Mutable because the const getters count as well. Even reading a value is a call, which is
    // what lets a test demand that the service is left entirely alone.
    mutable int calls = 0;
    // The comma counts the call first and then hands on the stub's answer.
    UpdaterState state() const override { return (++calls, stub.state()); }
    bool automaticallyChecks() const override { return (++calls, stub.automaticallyChecks()); }
    void setAutomaticallyChecks(bool v) override { ++calls, stub.setAutomaticallyChecks(v); }
    // Prereleases are answered here and not by the stub: the answer stays false, and the setter
    // counts the call but drops the value.
    bool includePrereleases() const override { return (++calls, false); }
    void setIncludePrereleases(bool) override { ++calls; }
    std::optional<QDateTime> lastCheckedAt() const override { return (++calls, stub.lastCheckedAt()); }
    // Counted but not passed on, so the stub is not started. The check in the background below is
    // treated in the same way.
    void start() override { ++calls; }
    void checkForUpdates() override { ++calls, stub.checkForUpdates(); }
    void checkForUpdatesInBackground() override { ++calls; }
    std::shared_ptr<UpdaterEventStream> events() const override { return (++calls, stub.events()); }
    StubUpdaterService stub;
};

// Holds the fakes one by one and builds the window's dependencies from them in open(), so a test
// can change a fake before or after the window exists.
class WindowFixture : public test::SettingsWindowDriver {
protected:
    std::shared_ptr<test::FakeUserDefaults> defaults = std::make_shared<test::FakeUserDefaults>();
    // Takes the defaults in its initializer, so they have to be declared above it.
    SettingsStore store{defaults};
    test::FakeLoginItem login;
    std::shared_ptr<test::FakeHotkeyStore> hotkeys = std::make_shared<test::FakeHotkeyStore>();
    CountingUpdater updater;

    // Dependencies not named here stay at their default values. With these, History and Advanced
    // open as placeholders.
    void open(SettingsSection section = SettingsSection::general, bool teamSigned = false) {
        SettingsDependencies deps;
        deps.settings = &store;
        deps.loginItem = &login;
        deps.updater = &updater;
        deps.isTeamSigned = teamSigned;
        // The factory keeps its own share of this hotkey store. A test can put another one into
        // the fixture later without changing what this window uses.
        auto h = hotkeys;
        deps.makeHotkeyStore = [h] { return h; };
        // When a test opens a second window, the new one is built before the assignment destroys
        // the old, so for a moment both exist over the same settings store.
        window = std::make_unique<SettingsWindow>(deps, section);
        window->show();
        settle();
    }
    BelorToggle* toggle(const char* name) const { return find<BelorToggle>(QString::fromLatin1(name)); }
    qsizetype writes() const { return defaults->writes().count(kKey); }
    // The switch at rest: no animation still moving its thumb.
    static bool atRest(BelorToggle* t) {
        // What is awaited is that the toggle has no animation left among its children, so an
        // animation has to be removed when it ends, not merely stop.
        return test::spinUntil([t] { return t->findChildren<QAbstractAnimation*>().isEmpty(); });
    }
};

} // namespace

TEST_F(WindowFixture, OpensAtTheAskedSectionAsAFixedWindowWithItsTitle) {
    struct Case {
        SettingsSection section;
        const char* pane;
    } cases[] = {
        {SettingsSection::general, "settings.general"},
        {SettingsSection::history, "settings.history.placeholder"},
        {SettingsSection::privacy, "settings.privacy.placeholder"},
        {SettingsSection::paste, "settings.paste.placeholder"},
        {SettingsSection::cleanup, "settings.cleanup.placeholder"},
        {SettingsSection::updates, "settings.updates"},
        {SettingsSection::advanced, "settings.advanced.placeholder"},
        {SettingsSection::about, "settings.about"},
    };
    // Each round replaces the window of the round before, while the store and its count of writes
    // carry on.
    for (const Case& c : cases) {
        open(c.section);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Vimo Settings"));
        EXPECT_EQ(window->size(), QSize(700, 550));
        // Equal smallest and largest sizes are what keeps the user from resizing the window.
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
        EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
        ASSERT_NE(window->pane(), nullptr);
        EXPECT_EQ(window->pane()->objectName(), QString::fromLatin1(c.pane));
        EXPECT_TRUE(window->pane()->isVisible());
        // The section's raw value has two uses: it ends the object name of the sidebar row, and it
        // is the heading shown above the pane. Changing one of these texts breaks the driver's
        // choose() too.
        auto* row = find<BelorSettingsSidebarRow>(QStringLiteral("settings.sidebar.") + rawValue(c.section));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->isSelected()) << rawValue(c.section).toStdString();
        EXPECT_EQ(find<QLabel>("settings.detail.header")->text(), rawValue(c.section));
    }
    // The sum over all eight windows, since they share one store.
    EXPECT_EQ(writes(), 0) << "opening writes nothing";
}

TEST_F(WindowFixture, ChoosingASectionBuildsItsPaneAnewAndKeepsThePaneModels) {
    open();
    QWidget* first = window->pane();
    // Kept to compare addresses: the models belong to the window and have to outlive the panes
    // that show them. This is how a message can still be there when its pane is built again.
    GeneralSettingsModel* model = &window->models().general();
    choose(SettingsSection::history);
    EXPECT_EQ(window->selection(), SettingsSection::history);
    EXPECT_EQ(window->pane()->objectName(), QStringLiteral("settings.history.placeholder"));
    EXPECT_EQ(window->findChildren<GeneralSettingsView*>().size(), 0) << "the General pane is gone";
    choose(SettingsSection::general);
    EXPECT_NE(window->pane(), first);
    EXPECT_EQ(&window->models().general(), model);
    // The sidebar's search narrows the rows; it never changes the selection.
    window->shell().setSearchText(QStringLiteral("kvm"));
    settle();
    // Asserted, not just expected, because the next line takes the first row and there has to be
    // one.
    ASSERT_EQ(window->shell().visibleRows().size(), 1);
    EXPECT_EQ(window->shell().visibleRows()[0]->section().id, QStringLiteral("Advanced"));
    EXPECT_EQ(window->selection(), SettingsSection::general);
}

// Leaving the pane while the recorder records must not leave the panel's hotkey switched off.
TEST_F(WindowFixture, ASectionSwitchDuringARecordingEndsItAndTheHotkeyWorksAgain) {
    open();
    auto* recorder = find<BelorShortcutRecorder>("settings.general.shortcut");
    ASSERT_NE(recorder, nullptr);
    // A click on the capture area starts the recording, and with it the hotkey is paused.
    QTest::mouseClick(recorder->captureView(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(recorder->model()->isRecording());
    EXPECT_EQ(hotkeys->log, QStringList({"pause"}));
    EXPECT_TRUE(hotkeys->paused);

    // The recording is ended by nothing but the loss of its pane: no key is pressed and nothing is
    // cancelled first.
    choose(SettingsSection::about);
    EXPECT_EQ(hotkeys->log, QStringList({"pause", "resume"}));
    EXPECT_FALSE(hotkeys->paused);
    EXPECT_EQ(window->findChildren<BelorShortcutRecorder*>().size(), 0);
    // A combination that a recorder still listening would take. The stored shortcut has to stay
    // the default one.
    QTest::keyClick(window.get(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(hotkeys->stored, PanelHotkey::defaultShortcut);
}

TEST_F(WindowFixture, ARecordedShortcutGoesToTheHotkeyAndOneThatCouldNotBeSavedIsSaidSo) {
    for (const bool saves : {true, false}) {
        // A new store for each round starts with an empty log. It has to be in place before
        // open(), which hands it to the window.
        hotkeys = std::make_shared<test::FakeHotkeyStore>();
        hotkeys->saves = saves;
        open();
        auto* recorder = find<BelorShortcutRecorder>("settings.general.shortcut");
        QTest::mouseClick(recorder->captureView(), Qt::LeftButton);
        QTest::keyClick(recorder->captureView(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        settle();
        // In the log, U+2303 and U+2325 are the signs for Control and Option, so Ctrl+Alt+K
        // appears as these two followed by K.
        EXPECT_FALSE(recorder->model()->isRecording());
        // The hotkey works again before the new combination is taken, and only that one is written.
        EXPECT_EQ(hotkeys->log, QStringList({"pause", "resume", "set \u2303\u2325K"}));
        // The note is compared with the opposite of saves, so the first round also proves that it
        // stays hidden when saving works.
        EXPECT_EQ(find("settings.general.shortcutUnsaved")->isVisible(), !saves) << saves;
        EXPECT_EQ(writes(), 0) << "the shortcut is not part of the settings record";
    }
}

TEST_F(WindowFixture, TheLoginSwitchShowsTheSystemsStateAfterARefusalAndSaysWhyAsPlainText) {
    // The tags test that a message from the system is shown as it is and not read as rich text.
    login.refusal = QStringLiteral("The folder <b>/home/u/.config/autostart</b> could not be created.");
    open();
    BelorToggle* launch = toggle("settings.general.launchAtLogin");
    auto* error = find<QLabel>("settings.general.launchAtLoginError");
    ASSERT_TRUE(launch && error);
    EXPECT_FALSE(error->isVisible());

    click("settings.general.launchAtLogin.switch");
    // The click asked for on, but the switch shows what the login item reports, not what was
    // clicked.
    EXPECT_FALSE(launch->isOn());
    // The thumb has to be read after the animation has ended; before that its position can be
    // anywhere between the two ends.
    ASSERT_TRUE(atRest(launch));
    EXPECT_EQ(launch->thumbPosition(), 0.0) << "the switch comes to rest off";
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Couldn\u2019t change Launch at Login: The folder "
                                            "<b>/home/u/.config/autostart</b> could not be created."));
    EXPECT_EQ(error->textFormat(), Qt::PlainText);

    // The line stays across sections, until a change works.
    choose(SettingsSection::about);
    choose(SettingsSection::general);
    EXPECT_TRUE(find("settings.general.launchAtLoginError")->isVisible());
    // Lifts the refusal, so the next click works and takes the message away.
    login.refusal.reset();
    click("settings.general.launchAtLogin.switch");
    EXPECT_TRUE(toggle("settings.general.launchAtLogin")->isOn());
    EXPECT_TRUE(login.enabled);
    EXPECT_FALSE(find("settings.general.launchAtLoginError")->isVisible());

    // Switched off outside the program meanwhile: coming back to General shows it off.
    login.enabled = false;
    choose(SettingsSection::updates);
    choose(SettingsSection::general);
    EXPECT_FALSE(toggle("settings.general.launchAtLogin")->isOn());
    // These two are the user's clicks, the refused one included. Setting the field by hand above
    // is not a change made through the window.
    EXPECT_EQ(login.changes, 2) << "showing the state changes nothing";
}

TEST_F(WindowFixture, ControlsWriteOnlyWhatTheUserChanges) {
    open();
    // A change made elsewhere is shown, and showing it writes nothing more.
    store.update([](VimoSettings& s) {
        s.showInDock = true;
        s.panelPosition = PanelPosition::center;
    });
    settle();
    EXPECT_TRUE(toggle("settings.general.showInDock")->isOn());
    auto* position = find<ChoicePicker<PanelPosition>>("settings.general.panelPosition");
    EXPECT_EQ(position->comboBox()->currentText(), QStringLiteral("Centre of Screen"));
    choose(SettingsSection::about);
    choose(SettingsSection::general);
    // Two fields changed in one update() make one write, and building the pane again has added
    // none.
    EXPECT_EQ(writes(), 1);

    // The update above had turned this switch on, so the click turns it off.
    click("settings.general.showInDock.switch");
    EXPECT_FALSE(store.snapshot().showInDock);
    click("settings.general.showPreviewPane.switch");
    EXPECT_FALSE(store.snapshot().showPreviewPane);
    // The update and the two clicks.
    EXPECT_EQ(writes(), 3);

    // Looked up again because the two changes of section have replaced the pane that held the
    // earlier picker.
    position = find<ChoicePicker<PanelPosition>>("settings.general.panelPosition");
    QComboBox* combo = position->comboBox();
    pick(combo, 2);
    EXPECT_EQ(store.snapshot().panelPosition, PanelPosition::menuBar);
    pick(combo, 2); // the value it already has
    // The first pick is the fourth write. Picking the same row again must not make a fifth.
    EXPECT_EQ(writes(), 4);
}

TEST_F(WindowFixture, AFailedSaveIsSaidUnderEveryPaneUntilASaveWorks) {
    open();
    // Searches anew at every use, so no pointer is kept across a change of section.
    auto note = [this] { return find<QWidget>("settings.unsavedNote"); };
    ASSERT_NE(note(), nullptr);
    EXPECT_FALSE(note()->isVisible());
    defaults->failWrites = true;
    click("settings.general.showInDock.switch");
    // The store keeps the new value in memory although it could not be written, so the switch and
    // the program go on with it.
    EXPECT_TRUE(store.snapshot().showInDock) << "the change holds for the run";
    EXPECT_TRUE(note()->isVisible());
    EXPECT_TRUE(note()->findChild<QLabel*>()->text().contains(QStringLiteral("until Vimo quits")));
    choose(SettingsSection::about);
    EXPECT_TRUE(note()->isVisible());
    choose(SettingsSection::general);
    // Writing has to work again before the click, because it is the next successful save that
    // takes the note away.
    defaults->failWrites = false;
    click("settings.general.showInDock.switch");
    EXPECT_FALSE(note()->isVisible());
}

TEST_F(WindowFixture, TheUpdatesPaneOfABuildWithoutTeamSignatureSaysHowItIsUpdatedAndLeavesTheServiceAlone) {
    open(SettingsSection::updates);
    auto* notice = find<HomebrewUpdateNotice>("settings.updates.homebrew");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(find("settings.updates.preferences"), nullptr);
    QStringList texts;
    for (QLabel* l : notice->findChildren<QLabel*>())
        texts << l->text();
    // All labels are joined into one text, so the checks hold however the wording is divided among
    // them.
    const QString all = texts.join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("package manager")));
    EXPECT_TRUE(all.contains(QStringLiteral("source")));
    // Words that must not appear in this notice in any spelling of capitals; the object name of
    // the notice does not count, since only its labels are read.
    for (const char* untrue : {"Homebrew", "brew ", "signed", "Developer ID", "certificate"})
        EXPECT_FALSE(all.contains(QString::fromLatin1(untrue), Qt::CaseInsensitive)) << untrue;
    auto* command = find("settings.updates.command")->findChild<QLabel*>();
    EXPECT_EQ(command->text(), QStringLiteral("git pull && make install"));
    // The command is there to be copied, so it has to be possible to select it with the mouse.
    EXPECT_TRUE(command->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Zero includes the getters: building and showing this pane has not even read a value from the
    // service.
    EXPECT_EQ(updater.calls, 0);

    // The same section with a team signature: now the preferences take the place of the notice and
    // do read the service.
    open(SettingsSection::updates, true);
    EXPECT_NE(find("settings.updates.preferences"), nullptr);
    EXPECT_EQ(find("settings.updates.homebrew"), nullptr);
    EXPECT_GT(updater.calls, 0);
}

namespace {
// Where the desktop would have sent a link.
class LinkCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by the name given at registration, so it has to be a slot with a
    // single QUrl. That needs Q_OBJECT, and for a class in a source file also the moc include at
    // the end.
    void open(const QUrl& url) { opened.append(url); }
};
} // namespace

TEST_F(WindowFixture, TheAboutPaneShowsTheVersionAndOpensItsLinks) {
    LinkCatcher catcher;
    // Both schemes are caught, so the clicks below start neither a mail program nor a browser.
    for (const char* scheme : {"mailto", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    open(SettingsSection::about);
    EXPECT_TRUE(find<QLabel>("settings.about.copyright")->text().startsWith(QStringLiteral("\u00a9 ")));
    EXPECT_EQ(find<QLabel>("settings.about.copyright")->textFormat(), Qt::PlainText);
    EXPECT_NE(find("settings.about.hero"), nullptr);
    click("settings.about.feedback");
    click("settings.about.allApps");
    ASSERT_EQ(catcher.opened.size(), 2);
    // Links are kept in the order of the clicks: feedback writes a mail, the other opens a web
    // page.
    EXPECT_EQ(catcher.opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(catcher.opened[1].scheme(), QStringLiteral("https"));
    // Handlers hold for the whole process, so they are removed before the catcher goes out of
    // scope.
    for (const char* scheme : {"mailto", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// A pane's sheet, as the History and Advanced panes present it.
class SheetFixture : public ::testing::Test {
protected:
    // The callback reaches the presenter through the fixture, not through a copy. It can therefore
    // be created before the member is assigned, as it does not run until a sheet is confirmed. It
    // also notes whether a confirmation is still set at that moment.
    void SetUp() override {
        pane = std::make_unique<QWidget>();
        pane->resize(400, 300);
        pane->show();
        presenter = settingsConfirmation(pane.get(), [this](const SettingsConfirmation& c) {
            confirmed.append(c);
            stateWhenConfirmed.append(presenter->confirmation().has_value());
        });
    }
    // A sheet has to be open, since the key is sent to its focused child or to the sheet itself.
    void press(int key) {
        QWidget* target = presenter->sheet()->focusWidget() ? presenter->sheet()->focusWidget() : presenter->sheet();
        QTest::keyClick(target, Qt::Key(key));
        QCoreApplication::processEvents();
    }
    // Held by pointer so that a test can destroy the pane while its sheet is open.
    std::unique_ptr<QWidget> pane;
    SettingsConfirmationPresenter* presenter = nullptr;
    QList<SettingsConfirmation> confirmed;
    QList<bool> stateWhenConfirmed;
};

TEST_F(SheetFixture, EscapeCancelsReturnConfirmsNothingAndConfirmActsOnceAfterTheSheetIsGone) {
    for (const SettingsConfirmation& c :
         {SettingsConfirmation::resetSettings(), SettingsConfirmation::clearHistory(3)}) {
        presenter->setConfirmation(c);
        // A QPointer becomes null when the dialog is deleted, so it can still be asked after the
        // sheet has closed.
        QPointer<QDialog> sheet = presenter->sheet();
        ASSERT_TRUE(sheet && sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(sheet->parentWidget(), pane.get()) << "the pane owns its sheet";
        auto* cancel = sheet->findChild<QAbstractButton*>(QStringLiteral("settings.confirm.") + c.id() + ".cancel");
        auto* confirm = sheet->findChild<QAbstractButton*>(QStringLiteral("settings.confirm.") + c.id() + ".confirm");
        ASSERT_TRUE(cancel && confirm);
        EXPECT_EQ(confirm->text(), c.confirmTitle());

        // Return is tried in three ways: both Return keys with the focus where the sheet put it,
        // then Return with the focus on the confirm button itself.
        press(Qt::Key_Return);
        press(Qt::Key_Enter);
        confirm->setFocus();
        press(Qt::Key_Return);
        EXPECT_TRUE(sheet->isVisible()) << "Return confirms nothing";
        EXPECT_TRUE(confirmed.isEmpty());

        press(Qt::Key_Escape);
        EXPECT_FALSE(presenter->confirmation());
        // Deleted or merely hidden, either counts as closed.
        EXPECT_TRUE(!sheet || !sheet->isVisible());
        EXPECT_TRUE(confirmed.isEmpty());

        // Escape has cleared the confirmation, so the same one can be set again; this time the
        // Cancel button ends it.
        presenter->setConfirmation(c);
        QTest::mouseClick(presenter->sheet()->findChild<QAbstractButton*>(cancel->objectName()), Qt::LeftButton);
        EXPECT_FALSE(presenter->confirmation());
        EXPECT_TRUE(confirmed.isEmpty());

        presenter->setConfirmation(c);
        QTest::mouseClick(presenter->sheet()->findChild<QAbstractButton*>(confirm->objectName()), Qt::LeftButton);
        QCoreApplication::processEvents();
        // One click, one call: a second report of the same confirmation would make the size 2.
        ASSERT_EQ(confirmed.size(), 1);
        EXPECT_EQ(confirmed[0], c);
        // The single false says that the presenter held no confirmation when the action ran, so an
        // action may look at it without meeting the question just answered.
        EXPECT_EQ(stateWhenConfirmed, QList<bool>{false}) << "cleared before the action runs";
        EXPECT_EQ(presenter->sheet(), nullptr);
        // Emptied for the next confirmation in the loop, which again expects exactly one entry.
        confirmed.clear();
        stateWhenConfirmed.clear();
    }
}

TEST_F(SheetFixture, ASheetGoesWithThePaneThatOwnsIt) {
    // A number of five digits shows that the sheet writes it without a thousands separator.
    presenter->setConfirmation(SettingsConfirmation::clearHistory(12345));
    QPointer<QDialog> sheet = presenter->sheet();
    ASSERT_TRUE(sheet);
    QStringList texts;
    for (QLabel* l : sheet->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("This removes 12345 clips. Pinned clips are kept. This can\u2019t be "
                                              "undone.")));
    // Deleting a QWidget deletes its children at once, so the sheet is gone without any events
    // being handled.
    pane.reset();
    EXPECT_TRUE(sheet.isNull());
    // Losing the pane counts as no answer, so the action must not run.
    EXPECT_TRUE(confirmed.isEmpty());
}

#include "SettingsWindowTests.moc"
