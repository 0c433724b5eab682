// The History and Advanced panes in the settings window offscreen, driven by object name: pickers with stored
// values no row stands for, the two sheets under Escape, Return and their buttons, Clear History and its failure,
// and the Advanced pane's refresh, which runs only while the pane is shown.
#include "BelorDesign/Views/BelorButton.h"
#include "BelorDesign/Views/BelorSlider.h"
#include "BelorDesign/Views/BelorStatusLabel.h"
#include "BelorUpdater/StubUpdaterService.h"
#include "Fakes/FakeUserDefaults.h"
#include "Fakes/SettingsFakes.h"
#include "Fakes/SettingsPaneFakes.h"
#include "Store/SettingsStore.h"
#include "Support/EventLoop.h"
#include "Views/Settings/Widgets/AdvancedSettingsView.h"
#include "Views/Settings/Widgets/ChoicePicker.h"
#include "Views/Settings/Widgets/HistorySettingsView.h"
#include "Views/Settings/Widgets/SettingsConfirmationView.h"
#include "Views/Settings/Widgets/SettingsWindow.h"
#include "Views/Settings/Widgets/SettingsWindowDriver.h"

#include "../../Panel/QStringPrinter.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace vimo;

namespace {

// writes() counts this key alone in the log of the fake defaults, so a write under another key
// does not disturb the sums the tests make.
const QString kKey = QString::fromLatin1(SettingsStore::kSettingsKey);

// Opens a settings window whose dependencies all come from one set of fakes. The window itself is
// a member of the base class and would otherwise be destroyed after the members declared here, so
// the destructor resets it while the fakes are still alive.
class PaneFixture : public test::SettingsWindowDriver {
protected:
    // Has to stay above the references: they bind to its members while the fixture is being
    // constructed, in the order of declaration.
    test::SettingsWindowFakes fakes;
    std::shared_ptr<test::FakeUserDefaults>& defaults = fakes.defaults;
    SettingsStore& store = fakes.store;
    test::SettingsHistory& history = fakes.history;
    test::CountingProbes& probes = fakes.probes;
    test::LoggingRouter& router = fakes.router;

    // The window's models may still be waiting for work that uses the fakes.
    ~PaneFixture() override { window.reset(); }

    // The fakes have to be set up before this call if the first picture of the pane is to show
    // them. settle() then handles the events that showing the window causes, so a test can look at
    // the widgets right away.
    void open(SettingsSection section) {
        window = std::make_unique<SettingsWindow>(fakes.dependencies(), section);
        window->show();
        settle();
    }
    // Pickers are looked up by their common base class, whatever type of value they choose. A
    // missing picker gives null; callers that use the result directly rely on the pane being
    // shown.
    QComboBox* combo(const char* name) const {
        auto* picker = find<ChoicePickerBase>(QString::fromLatin1(name));
        return picker ? picker->comboBox() : nullptr;
    }
    // The label has to exist in the section now shown, since the result of the search is used
    // without a test for null.
    QString text(const char* name) const { return find<QLabel>(QString::fromLatin1(name))->text(); }
    // A label that is not there gives "(none)", so a comparison fails with a readable text.
    QString status(const char* name) const {
        auto* label = find<BelorStatusLabel>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("(none)");
    }
    qsizetype writes() const { return defaults->writes().count(kKey); }
    // Hidden dialogs are passed over, because a dismissed sheet can still be a child of the pane.
    // Null therefore means that no sheet is on screen.
    QDialog* sheet(QWidget* pane) const {
        for (QDialog* d : pane->findChildren<QDialog*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // The key goes to the child that holds the focus within the sheet, as a real key press would,
    // and to the sheet itself if no child has it. Return sent to the sheet alone would not show
    // what a focused button does with it.
    static void press(QDialog* sheet, int key) {
        QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key(key));
        settle();
    }
    QStringList items(QComboBox* box) const {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
};

} // namespace

TEST_F(PaneFixture, PickersShowAStoredValueNoRowStandsForAndWriteOnlyWhenTheUserPicks) {
    // The three pickers meet a strange value in three ways: 300 clips gets a row of its own, 10
    // days is shown as a nearby row, and 7 seconds leaves the picker without a selection.
    store.update([](VimoSettings& s) {
        s.maxItems = 300;
        s.maxAgeDays = 10;
        s.echoWindowSeconds = 7;
    });
    // Taken after the update, so that its write is already included and the later sums count from
    // here.
    const qsizetype before = writes();
    open(SettingsSection::history);
    QComboBox* keep = combo("settings.history.keepUpTo");
    ASSERT_NE(keep, nullptr);
    // Seven standing rows and the extra one for 300, which sits at index 3, just before 500 at
    // index 4.
    EXPECT_EQ(keep->count(), 8);
    EXPECT_EQ(keep->currentIndex(), 3);
    EXPECT_TRUE(keep->currentText().startsWith(QStringLiteral("300 clips")));
    EXPECT_EQ(combo("settings.history.retention")->currentText(), QStringLiteral("1 week"));

    choose(SettingsSection::advanced);
    QComboBox* echo = combo("settings.advanced.echoWindow");
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->currentIndex(), -1) << "7 seconds is no row";
    EXPECT_EQ(items(echo), QStringList({"1 second", "2 seconds", "3 seconds", "4 seconds", "5 seconds"}));
    EXPECT_EQ(writes(), before) << "showing values no row stands for writes nothing";
    // Rows count from 0, so row 2 is "3 seconds".
    pick(echo, 2);
    EXPECT_EQ(store.snapshot().echoWindowSeconds, 3);

    choose(SettingsSection::history);
    // Changing the section discarded the earlier History pane together with its picker, so the old
    // pointer must not be used again.
    keep = combo("settings.history.keepUpTo");
    pick(keep, 4); // 500: the extra row goes
    EXPECT_EQ(store.snapshot().maxItems, 500);
    EXPECT_EQ(keep->count(), 7);
    EXPECT_EQ(keep->currentText(), QLocale().toString(500) + QStringLiteral(" clips"));
    // The first row means no age limit, which is stored as an empty optional and not as a number.
    pick(combo("settings.history.retention"), 0);
    EXPECT_EQ(store.snapshot().maxAgeDays, std::nullopt);
    // One write for each of the three picks: echo window, number of clips and retention.
    EXPECT_EQ(writes(), before + 3);

    // A change made elsewhere refills the rows and writes nothing.
    store.update([](VimoSettings& s) { s.maxItems = 0; });
    settle();
    // The 0 from the update has no row of its own either; it comes up as the first row, which
    // reads 1.
    EXPECT_EQ(combo("settings.history.keepUpTo")->currentIndex(), 0);
    EXPECT_EQ(combo("settings.history.keepUpTo")->currentText(), QStringLiteral("1 clips"));
    EXPECT_EQ(writes(), before + 4);
}

TEST_F(PaneFixture, TheStorageSliderAndTheImageControlsWriteTheirFields) {
    open(SettingsSection::history);
    auto* slider = find<BelorSlider>("settings.history.storageLimit");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->value(), 250);
    EXPECT_EQ(slider->accessibleName(), QStringLiteral("Storage limit"));
    QLineEdit* label = slider->label();
    // The value is typed into the slider's own text field: a click near its right edge for the
    // focus, then the digits, then Return.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(label->width() - 4, label->height() / 2));
    QTest::keyClicks(label, "1010");
    QTest::keyClick(label, Qt::Key_Return);
    settle();
    // 1010 is 40.4 steps of 25, which rounds to 40 steps and so to 1000.
    EXPECT_EQ(store.snapshot().storageLimitMB, 1000) << "on the 25 MB grid";
    // Four digits and Return make a single write, so no half-typed number reaches the store.
    EXPECT_EQ(writes(), 1);
    // The switch starts on, so one click has to turn the setting off.
    click("settings.history.findTextInImages.switch");
    EXPECT_FALSE(store.snapshot().findTextInImages);
    pick(combo("settings.history.shrinkImages"), 2);
    EXPECT_EQ(store.snapshot().imageShrink, ImageShrinkThreshold::above1080p);
}

TEST_F(PaneFixture, TheUsageLineFollowsTheHistory) {
    // The four numbers are clips, images, pinned clips and bytes. A megabyte is 1,048,576 bytes
    // here, so the last one reads as 12 MB.
    history.set({3, 1, 1, 12 * 1'048'576});
    open(SettingsSection::history);
    EXPECT_EQ(text("settings.history.usage.title"), QStringLiteral("12 MB of 250 MB"));
    EXPECT_EQ(text("settings.history.usage.summary"), QStringLiteral("3 clips \u00b7 1 images \u00b7 1 pinned"));
    EXPECT_NE(find("settings.history.usage"), nullptr);
    history.set({4, 1, 1, 20 * 1'048'576});
    // The signal goes out after the numbers were replaced, because the pane reads the statistics
    // when it arrives.
    emit history.didChange();
    settle();
    EXPECT_EQ(text("settings.history.usage.title"), QStringLiteral("20 MB of 250 MB"));
    EXPECT_EQ(text("settings.history.usage.summary"), QStringLiteral("4 clips \u00b7 1 images \u00b7 1 pinned"));
    // Each showing of the pane reads the statistics again.
    const int reads = history.statsReads;
    choose(SettingsSection::about);
    choose(SettingsSection::history);
    // Any increase will do: how many reads one showing takes is left open.
    EXPECT_GT(history.statsReads, reads);
}

TEST_F(PaneFixture, ClearHistoryAsksFirstAndTheButtonWaitsWhileTheClearRuns) {
    // Five clips with two of them pinned: the sheet has to speak of the 3 that would go, not of
    // all 5.
    history.set({5, 0, 2, 5 * 1'048'576});
    open(SettingsSection::history);
    auto* pane = find<HistorySettingsView>("settings.history");
    click("settings.history.clear");
    QDialog* asked = sheet(pane);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->windowModality(), Qt::WindowModal);
    QStringList texts;
    for (QLabel* l : asked->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(
        texts.contains(QStringLiteral("This removes 3 clips. Pinned clips are kept. This can\u2019t be undone.")));
    // Return comes before Escape so that both keys are tried on the same sheet; Escape closes it.
    press(asked, Qt::Key_Return);
    EXPECT_NE(sheet(pane), nullptr) << "Return confirms nothing";
    press(asked, Qt::Key_Escape);
    EXPECT_EQ(sheet(pane), nullptr);
    EXPECT_EQ(history.clears, 0);

    // Holds the clear open until release is set, so that the pane can be examined in the middle of
    // it. This works because the clear runs off the GUI thread: on this thread the wait would
    // block for good, as set_value() comes later in the same function. The future is a shared one
    // because the lambda keeps a copy, and a plain std::future cannot be copied.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    history.holdClear = [released] { released.wait(); };
    click("settings.history.clear");
    QTest::mouseClick(sheet(pane)->findChild<QAbstractButton*>("settings.confirm.clearHistory.confirm"),
                      Qt::LeftButton);
    settle();
    // The sheet is gone although the clear is still held: it does not wait for the result.
    EXPECT_EQ(sheet(pane), nullptr);
    EXPECT_FALSE(find("settings.history.clear")->isEnabled()) << "no second clear while one runs";
    release.set_value();
    // The end of the clear reaches the pane through the event loop, so the test has to keep
    // handling events until the button is enabled again.
    ASSERT_TRUE(test::spinUntil([&] { return find("settings.history.clear")->isEnabled(); }));
    EXPECT_EQ(history.clears, 1);
    // Of the 5 clips the 2 pinned ones are left, and the line shows it without a signal sent by
    // the test.
    EXPECT_EQ(text("settings.history.usage.summary"), QStringLiteral("2 clips \u00b7 0 images \u00b7 2 pinned"));
    EXPECT_FALSE(find("settings.history.clearError")->isVisible());
}

TEST_F(PaneFixture, AFailedClearIsShownInThePaneAsPlainText) {
    history.set({5, 0, 0, 1});
    // The markup is there to be shown as typed. A label that guessed its format would print the
    // words in bold and swallow the tags.
    history.clearFailure = QStringLiteral("<b>disk I/O error</b>");
    open(SettingsSection::history);
    auto* pane = find<HistorySettingsView>("settings.history");
    click("settings.history.clear");
    QTest::mouseClick(sheet(pane)->findChild<QAbstractButton*>("settings.confirm.clearHistory.confirm"),
                      Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return find("settings.history.clearError")->isVisible(); }));
    auto* error = find<QLabel>("settings.history.clearError");
    EXPECT_EQ(error->text(), QStringLiteral("Couldn\u2019t clear the history: <b>disk I/O error</b>"));
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    // The button is released after a failure too, so the user can try again.
    EXPECT_TRUE(find("settings.history.clear")->isEnabled());
}

TEST_F(PaneFixture, TheAdvancedRefreshRunsOnlyWhileItsPaneIsShown) {
    open(SettingsSection::general);
    // The ticker belongs to the Advanced pane, so a window opened at another section has none.
    EXPECT_EQ(window->findChildren<QTimer*>("settings.advanced.ticker").size(), 0);
    choose(SettingsSection::advanced);
    auto* ticker = find<QTimer>("settings.advanced.ticker");
    ASSERT_NE(ticker, nullptr);
    EXPECT_TRUE(ticker->isActive());
    // In milliseconds, so one tick every two seconds.
    EXPECT_EQ(ticker->interval(), 2000);
    EXPECT_EQ(status("settings.advanced.accessibility.status"), QStringLiteral("Granted"));
    EXPECT_EQ(status("settings.advanced.pasteboard.status"), QStringLiteral("Granted"));
    EXPECT_EQ(status("settings.advanced.kvm"), QStringLiteral("None detected"));

    // A tick reads the three states again and shows what changed.
    // The sharing tools are listed off the GUI thread and shown when the answer comes.
    probes.trusted = false;
    probes.setKVMApps({"Barrier", "Input Leap"});
    // Empties the log of what opening the pane has read, so that the list checked below holds the
    // reads of this tick alone.
    probes.clearLog();
    // Sets off a tick at once instead of waiting two seconds. QTimer's timeout is a private signal
    // that other code cannot emit directly, so it is invoked by name.
    QMetaObject::invokeMethod(ticker, "timeout");
    ASSERT_TRUE(test::spinUntil(
        [&] { return status("settings.advanced.kvm") == QStringLiteral("Barrier and Input Leap are running"); }));
    EXPECT_EQ(probes.log(), QStringList({"accessibility", "pasteboard", "kvm"}));
    // The thread is compared because a listing on the GUI thread would give the same text but hold
    // up the window on every tick.
    EXPECT_NE(probes.kvmThreads().last(), std::this_thread::get_id());
    EXPECT_EQ(status("settings.advanced.accessibility.status"), QStringLiteral("Not Granted"));
    EXPECT_EQ(find<BelorStatusLabel>("settings.advanced.accessibility.status")->tone(), BelorStatusTone::danger);

    // Hidden with its window, the ticker stops; shown again, it goes on.
    window->hide();
    settle();
    EXPECT_FALSE(ticker->isActive());
    window->show();
    settle();
    EXPECT_TRUE(ticker->isActive());

    // Another section discards the pane and its ticker: nothing probes any more.
    choose(SettingsSection::history);
    // The driver also handles deferred deletions after its click, so a discarded pane is really
    // gone here and not just hidden.
    EXPECT_EQ(window->findChildren<QTimer*>("settings.advanced.ticker").size(), 0);
    EXPECT_EQ(window->findChildren<AdvancedSettingsView*>().size(), 0);
    // Counted once the pane is gone. Handling more events must not add a read, which would point
    // to work left behind by it.
    const qsizetype reads = probes.reads();
    settle();
    EXPECT_EQ(probes.reads(), reads);
    choose(SettingsSection::advanced);
    // The ticker found here is that of a newly built pane, and it runs without waiting for
    // anything else.
    EXPECT_TRUE(find<QTimer>("settings.advanced.ticker")->isActive());
}

TEST_F(PaneFixture, TheAdvancedPaneComesOnScreenWithTheToolsRunningNow) {
    // The model, made with the window, saw none; the tools start before the pane is chosen.
    open(SettingsSection::general);
    probes.setKVMApps({"Barrier"});
    choose(SettingsSection::advanced);
    // There is no waiting loop here on purpose: the first picture has to be right as soon as the
    // pane is shown, without a tick.
    EXPECT_EQ(status("settings.advanced.kvm"), QStringLiteral("Barrier is running"));
    EXPECT_EQ(probes.kvmThreads().last(), std::this_thread::get_id()) << "read as it came, no listing awaited";

    // Hidden, then shown again: the first picture is a new reading, not the last tick's.
    window->hide();
    settle();
    // Changed while the window is hidden and the ticker stands still, so the new text can come
    // from the showing alone.
    probes.setKVMApps({"Barrier", "Deskflow"});
    window->show();
    settle();
    EXPECT_EQ(status("settings.advanced.kvm"), QStringLiteral("Barrier and Deskflow are running"));
}

// The button sends the same request to the router whether or not access is granted. What differs
// is the pane's own note: it appears while access is there and is taken away again when it is not.
TEST_F(PaneFixture, OpenSystemSettingsSaysThereIsNothingToOpenWhenPastingWorks) {
    open(SettingsSection::advanced);
    auto* note = find<QLabel>("settings.advanced.systemSettingsNote");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    click("settings.advanced.openSystemSettings");
    // The request goes out even though access is already granted; the note comes in addition to
    // it.
    EXPECT_EQ(router.log, QStringList{"requestAccessibility"});
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().startsWith(QStringLiteral("X11 has no permission pages")));
    // Untrusted, the router names what the display lacks; the pane adds nothing.
    probes.trusted = false;
    click("settings.advanced.openSystemSettings");
    EXPECT_EQ(router.log, QStringList({"requestAccessibility", "requestAccessibility"}));
    EXPECT_FALSE(note->isVisible());
}

TEST_F(PaneFixture, ResetAsksFirstAndPutsTheDefaultsBack) {
    // Both values differ from their defaults, which are adaptive and 2 seconds, so that the reset
    // has something to undo. The onboarding flag is set to show what a reset leaves alone.
    store.update([](VimoSettings& s) {
        s.pollingMode = PollingMode::relaxed;
        s.echoWindowSeconds = 4;
        s.hasCompletedOnboarding = true;
    });
    open(SettingsSection::advanced);
    auto* pane = find<AdvancedSettingsView>("settings.advanced");
    EXPECT_EQ(combo("settings.advanced.polling")->currentText(), QStringLiteral("Relaxed"));
    click("settings.advanced.reset");
    QDialog* asked = sheet(pane);
    ASSERT_NE(asked, nullptr);
    press(asked, Qt::Key_Return);
    EXPECT_NE(sheet(pane), nullptr) << "Return confirms nothing";
    press(asked, Qt::Key_Escape);
    EXPECT_EQ(sheet(pane), nullptr);
    // Checked after both keys, so it covers Return as well as Escape.
    EXPECT_EQ(store.snapshot().pollingMode, PollingMode::relaxed) << "cancelled";

    click("settings.advanced.reset");
    QTest::mouseClick(sheet(pane)->findChild<QAbstractButton*>("settings.confirm.resetSettings.confirm"),
                      Qt::LeftButton);
    settle();
    const VimoSettings now = store.snapshot();
    EXPECT_EQ(now.pollingMode, PollingMode::adaptive);
    EXPECT_EQ(now.echoWindowSeconds, 2);
    // The reset is not a plain return to a fresh record: the onboarding flag keeps its value.
    EXPECT_TRUE(now.hasCompletedOnboarding);
    // The pane was not rebuilt in between, so its pickers have followed the change in the store.
    EXPECT_EQ(combo("settings.advanced.polling")->currentText(), QStringLiteral("Adaptive"));
    EXPECT_EQ(combo("settings.advanced.echoWindow")->currentText(), QStringLiteral("2 seconds"));
}
