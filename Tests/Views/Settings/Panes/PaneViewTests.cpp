// The Privacy, Paste and Cleanup panes offscreen, driven by object name as a user would: clicks, typing, keys in
// the sheets. The store runs over user defaults that count writes.
#include "BelorDesign/Views/BelorAppPickerSheet.h"
#include "BelorDesign/Views/BelorButton.h"
#include "Fakes/FakeUserDefaults.h"
#include "Support/EventLoop.h"
#include "Support/ManualClock.h"
#include "Views/Settings/Widgets/AppChipsView.h"
#include "Views/Settings/Widgets/AppListChips.h"
#include "Views/Settings/Widgets/ChoicePicker.h"
#include "Views/Settings/Widgets/CleanupSettingsView.h"
#include "Views/Settings/Widgets/PasteSettingsView.h"
#include "Views/Settings/Widgets/PrivacySettingsView.h"
#include "Views/Settings/Widgets/RuleEditorSheet.h"

#include "AppListFakes.h"
#include "FakeMonotonicTime.h"
#include "Fakes/SettingsPaneFakes.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

// The unnamed namespace keeps this constant local, so the model tests can define one with the same
// name.
const QString kKey = QString::fromLatin1(SettingsStore::kSettingsKey);

// A derived fixture adds the model and an open() that builds the pane's view. Tests then find
// widgets by object name, act on them with QTest and check both the widgets and the store, so
// renaming an object in a view breaks them.
class PaneViewTest : public ::testing::Test {
protected:
    std::shared_ptr<test::FakeUserDefaults> defaults = std::make_shared<test::FakeUserDefaults>();
    SettingsStore store{defaults};
    test::FakeAppListing listing;
    test::FakeInstallChecker installed;
    // The derived fixtures' models are destroyed before this base member would be. Without the
    // reset in TearDown(), the view would outlive the model it refers to.
    std::unique_ptr<QWidget> pane;

    // The pane goes before the models the derived fixtures hold, as in the window.
    void TearDown() override { pane.reset(); }
    // This takes ownership of the widget and deletes any pane shown before it.
    void show(QWidget* widget) {
        pane.reset(widget);
        pane->resize(520, 700);
        pane->show();
        settle();
    }
    // Handling one event can post others, such as layout and paint requests, hence several rounds.
    // processEvents() does not deliver deferred deletes here, so they are sent separately; without
    // that, closed sheets and replaced rows could still be found.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // findChild() searches the whole tree below the pane and returns null when no object has that
    // name and type, so tests assert the result where a widget may be missing.
    template <typename T = QWidget> T* find(const QString& name) const { return pane->findChild<T*>(name); }
    qsizetype writes() const { return defaults->writes().count(kKey); }
    // What a user does: open the list and click a row.
    static void pick(QComboBox* combo, const QString& title) {
        // findText() returns -1 for an unknown title. The fatal assertion then leaves only this
        // function, not the test that called it.
        const int row = combo->findText(title);
        ASSERT_GE(row, 0) << title.toStdString();
        // The popup has to be open before the row's rectangle is asked for, since the list is laid
        // out by then. Setting the index in code would not do: QComboBox emits activated() only
        // for a user's choice.
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        // Item views take mouse input on their viewport, and visualRect() uses the viewport's
        // coordinates.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
        settle();
    }
};

// --- Privacy

class PrivacyPaneTest : public PaneViewTest {
protected:
    test::SettingsHistory history;
    PrivacySettingsModel model{store, listing, installed, &history};
    void open() { show(new PrivacySettingsView(model, nullptr)); }
};

// Names come from desktop files anyone can write: the picker and the chip show them as typed.
TEST_F(PrivacyPaneTest, AnAppPickedInTheSheetIsStoredByItsDesktopIdAndItsChipShowsItsNameAsText) {
    // Shown as rich text, this name would lose its tags and its &amp; would become a plain &, so
    // comparing it with the original catches any rendering.
    const QString evil = QStringLiteral("<b>Evil</b> &amp; <img src=x>");
    installed.names = {{"evil.desktop", evil}};
    // The list is emptied so that the picked app is its only entry at the end. This is itself a
    // write, which is why `before` is taken later.
    store.update([](VimoSettings& s) { s.protectedApps = {}; });
    open();
    ASSERT_EQ(listing.pending.size(), 2) << "each list reads the catalog when the pane is shown";
    const qsizetype before = writes();

    QTest::mouseClick(find("settings.privacy.protected.add"), Qt::LeftButton);
    // The click has already returned, so the sheet was opened without a nested event loop. A
    // blocking exec() would stop the test inside the click.
    auto* sheet = find<QDialog>("settings.privacy.protected.picker");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto* picker = sheet->findChild<BelorAppPickerSheet*>();
    EXPECT_TRUE(picker->rows().isEmpty()) << "no catalog yet, nothing listed";
    // The test relies on request 0 serving the protected list. The answer arrives while the sheet
    // is open, which has to take in the new rows without being opened again.
    listing.answer(0, {{{"evil.desktop", evil}, true}});
    settle();
    ASSERT_EQ(picker->rows().size(), 1) << "the catalog that lands fills the open sheet";
    QTest::mouseClick(picker->rows()[0], Qt::LeftButton);
    EXPECT_EQ(writes(), before) << "ticking writes nothing; Done does";
    QTest::mouseClick(sheet->findChild<QPushButton*>("app-picker.done"), Qt::LeftButton);
    settle();
    EXPECT_EQ(store.snapshot().protectedApps, (QList<AppRef>{{"evil.desktop", evil}}));

    QWidget* chip = find("settings.privacy.protected.chip.evil.desktop");
    ASSERT_NE(chip, nullptr);
    auto* name = chip->findChild<QLabel*>(QStringLiteral("name"));
    // A QLabel guesses its format by default and would treat these tags as rich text, so plain
    // text has to be set explicitly.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), evil);
    // Both lists share the same catalog, but a pick in one must not appear in the other.
    EXPECT_EQ(find("settings.privacy.ignored.chip.evil.desktop"), nullptr);
}

TEST_F(PrivacyPaneTest, ClosingThePickerWithoutDoneChangesNothing) {
    installed.names = {{"a", "Alpha"}};
    store.update([](VimoSettings& s) { s.ignoredApps = {{"a", "Alpha"}}; });
    open();
    QTest::mouseClick(find("settings.privacy.ignored.add"), Qt::LeftButton);
    auto* sheet = find<QDialog>("settings.privacy.ignored.picker");
    ASSERT_NE(sheet, nullptr);
    // No catalog is answered in this test, so the row that is clicked below comes from the stored
    // list itself.
    auto* picker = sheet->findChild<BelorAppPickerSheet*>();
    EXPECT_EQ(picker->selection(), (QSet<QString>{"a"})) << "the listed app starts ticked";
    // This click unticks Alpha. If Escape applied the selection, the stored list would end up
    // empty.
    QTest::mouseClick(picker->rows()[0], Qt::LeftButton);
    QTest::keyClick(sheet, Qt::Key_Escape);
    settle();
    EXPECT_EQ(store.snapshot().ignoredApps, (QList<AppRef>{{"a", "Alpha"}}));
    EXPECT_EQ(writes(), 1) << "only the test's own setup";
}

TEST_F(PrivacyPaneTest, TheScreenSharingSwitchIsOffDisabledAndSaysWhyAndTheFieldStays) {
    open();
    auto* sharing = find<BelorToggle>("settings.privacy.hideFromScreenSharing");
    ASSERT_NE(sharing, nullptr);
    EXPECT_FALSE(sharing->isEnabled());
    // The switch does not show the stored value: the field is true by default, but the switch
    // stays off. A click must not write that off state back.
    EXPECT_FALSE(sharing->isOn());
    EXPECT_TRUE(find<QLabel>("settings.privacy.hideFromScreenSharing.caption")->text().contains("X11"));
    QTest::mouseClick(find("settings.privacy.hideFromScreenSharing.switch"), Qt::LeftButton);
    EXPECT_TRUE(store.snapshot().hideFromScreenSharing);
    EXPECT_EQ(writes(), 0);
}

TEST_F(PrivacyPaneTest, TheAllowlistRowCountsAndResetsAndTheConcealedCaptionFollowsTheSwitch) {
    // The count is read when the pane is shown, so it has to be set before open().
    history.count = 1;
    open();
    EXPECT_EQ(find<QLabel>("settings.privacy.allowlistCount")->text(), QStringLiteral("1 clip"));
    auto* reset = find<QPushButton>("settings.privacy.allowlistReset");
    ASSERT_TRUE(reset->isEnabled());
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(find<QLabel>("settings.privacy.allowlistCount")->text(), QStringLiteral("0 clips"));
    // With nothing left to reset the button is disabled; it follows the count.
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_FALSE(find("settings.privacy.allowlistError")->isVisible());

    auto* caption = find<QLabel>("settings.privacy.keepConcealed.caption");
    EXPECT_EQ(caption->text(), PrivacySettingsView::keepConcealedCaption(false));
    QTest::mouseClick(find("settings.privacy.keepConcealed.switch"), Qt::LeftButton);
    EXPECT_TRUE(store.snapshot().keepConcealedItems);
    EXPECT_EQ(caption->text(), PrivacySettingsView::keepConcealedCaption(true));

    // The count is already 0 after the reset, so the text reads "0 clips" whether or not the read
    // works. Only the error label tells the two apart.
    history.failRead = true;
    // Hiding the pane and showing it again makes it read the count anew, this time with the
    // failure.
    pane->hide();
    pane->show();
    settle();
    EXPECT_TRUE(find("settings.privacy.allowlistError")->isVisible());
    EXPECT_EQ(find<QLabel>("settings.privacy.allowlistCount")->text(), QStringLiteral("0 clips"));
}

// --- Paste

class PastePaneTest : public PaneViewTest {
protected:
    test::ManualClock clock;
    PasteSettingsModel model{store, listing, installed, clock};
    void open() { show(new PasteSettingsView(model, nullptr)); }
    // The field exists for fixed separators too and is only hidden, so tests check isVisible() and
    // not whether it was found.
    QLineEdit* field() const { return find<QLineEdit>("settings.paste.customSeparator"); }
    QComboBox* joinWith() const { return find<ChoicePickerBase>("settings.paste.joinWith")->comboBox(); }
};

TEST_F(PastePaneTest, TheCustomSeparatorFieldShowsWithCustomAndStoresWhatIsTyped) {
    open();
    ASSERT_NE(field(), nullptr);
    EXPECT_FALSE(field()->isVisible()) << "a fixed separator has no field";
    EXPECT_EQ(writes(), 0) << "showing the pane writes nothing";

    // Coming from a fixed separator, the choice stores the default text at once, before anything
    // is typed.
    pick(joinWith(), QStringLiteral("Custom…"));
    EXPECT_TRUE(field()->isVisible());
    EXPECT_EQ(field()->text(), QStringLiteral(" | "));
    EXPECT_EQ(store.snapshot().mergeSeparator, MergeSeparator::custom(" | "));

    field()->setFocus();
    // Selecting everything makes the first key replace " | ", where typing would otherwise add to
    // it.
    field()->selectAll();
    QTest::keyClicks(field(), QStringLiteral("<b>&"));
    // The first of the four keys is written at once and the rest wait for the clock. Without this
    // step the store would not yet hold the whole text.
    clock.advance(1);
    EXPECT_EQ(store.snapshot().mergeSeparator, MergeSeparator::custom("<b>&"));
    // The stored text comes back to the view as a change, and it must not alter what the user
    // typed.
    EXPECT_EQ(field()->text(), QStringLiteral("<b>&"));

    QTest::keyClick(field(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field(), Qt::Key_Backspace);
    clock.advance(1);
    EXPECT_EQ(store.snapshot().mergeSeparator, MergeSeparator::custom(""));
    EXPECT_TRUE(field()->isVisible()) << "an empty text stays custom";
    EXPECT_EQ(joinWith()->currentText(), QStringLiteral("Custom…"));

    pick(joinWith(), QStringLiteral("Comma"));
    EXPECT_FALSE(field()->isVisible());
}

TEST_F(PastePaneTest, AChangeMadeElsewhereIsShownInTheFieldWithoutAWrite) {
    store.update([](VimoSettings& s) { s.mergeSeparator = MergeSeparator::custom(" / "); });
    open();
    EXPECT_EQ(field()->text(), QStringLiteral(" / "));
    const qsizetype before = writes();
    // The view has to put this text into the field without treating it as typing, or the change
    // would be written a second time.
    store.update([](VimoSettings& s) { s.mergeSeparator = MergeSeparator::custom(" ~ "); });
    settle();
    EXPECT_EQ(field()->text(), QStringLiteral(" ~ "));
    EXPECT_EQ(writes(), before + 1) << "only the change made elsewhere";
}

// Typing and then leaving the pane at once loses nothing.
TEST_F(PastePaneTest, TextTypedJustBeforeThePaneGoesIsStored) {
    // Starting from an empty custom text makes the field visible with nothing in it to select or
    // clear.
    store.update([](VimoSettings& s) { s.mergeSeparator = MergeSeparator::custom(""); });
    open();
    field()->setFocus();
    QTest::keyClicks(field(), QStringLiteral("::"));
    // The clock has not moved, so the second colon is still waiting. The model lives on after the
    // pane, so the write has to be triggered by the pane going and not by the model's destructor.
    pane.reset();
    EXPECT_EQ(store.snapshot().mergeSeparator, MergeSeparator::custom("::"));
}

// --- Cleanup and the rule editor

class CleanupPaneTest : public PaneViewTest {
protected:
    CleanupSettingsModel model{store, listing, RegexBudget(test::FakeMonotonicTime::still(), 0.1)};
    void open() { show(new CleanupSettingsView(model, nullptr)); }
    // The sheet is looked up on each call because it is deleted after closing. Call settle()
    // first, then treat null as closed.
    RuleEditorSheet* sheet() const { return pane->findChild<RuleEditorSheet*>(); }
    // This uses sheet() without checking it, so a test has to know that the sheet is open.
    template <typename T = QWidget> T* inSheet(const char* name) const {
        return sheet()->findChild<T*>(QString::fromLatin1(name));
    }
    QList<CleanupRule> rules() const { return store.snapshot().customCleanupRules; }
    static CleanupRule rule(const QString& name) {
        CleanupRule r;
        r.id = QUuid::createUuid();
        r.name = name;
        r.matchKind = CleanupRule::MatchKind::text;
        r.pattern = QStringLiteral("a");
        r.replacement = QStringLiteral("b");
        return r;
    }
};

TEST_F(CleanupPaneTest, ReturnSavesOnlyOnceTheRuleCanBeSaved) {
    open();
    QTest::mouseClick(find("settings.cleanup.addRule"), Qt::LeftButton);
    settle();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(sheet()->isVisible());
    EXPECT_EQ(inSheet<QLabel>("settings.cleanup.rule.title")->text(), QStringLiteral("New Rule"));
    EXPECT_FALSE(inSheet("settings.cleanup.rule.save")->isEnabled());

    inSheet("settings.cleanup.rule.name")->setFocus();
    QTest::keyClicks(inSheet("settings.cleanup.rule.name"), QStringLiteral("Dashes"));
    // The save button is disabled, and the Return key must obey the same condition instead of
    // going around it.
    QTest::keyClick(inSheet("settings.cleanup.rule.name"), Qt::Key_Return);
    settle();
    ASSERT_NE(sheet(), nullptr) << "no pattern yet: Return saves nothing";
    EXPECT_TRUE(rules().isEmpty());

    QTest::keyClicks(inSheet("settings.cleanup.rule.find"), QStringLiteral("("));
    EXPECT_TRUE(inSheet("settings.cleanup.rule.error")->isVisible()) << "a regular expression by default";
    QTest::keyClick(inSheet("settings.cleanup.rule.find"), Qt::Key_Return);
    settle();
    ASSERT_NE(sheet(), nullptr) << "an invalid pattern: Return saves nothing";

    // Backspace removes the "(", so the pattern that is saved in the end is "--" alone.
    QTest::keyClick(inSheet("settings.cleanup.rule.find"), Qt::Key_Backspace);
    QTest::keyClicks(inSheet("settings.cleanup.rule.find"), QStringLiteral("--"));
    QTest::keyClicks(inSheet("settings.cleanup.rule.replace"), QStringLiteral("~"));
    // Return in the try-it sample ends its edit and saves nothing.
    auto* sample = inSheet<QLineEdit>("settings.cleanup.rule.sample");
    // The sample becomes editable for typing and goes back to a display when Return ends the edit.
    // That Return must not reach the sheet, where the rule is by now valid and would be saved.
    sample->setFocus();
    QTest::keyClicks(sample, QStringLiteral("a--b"));
    QTest::keyClick(sample, Qt::Key_Return);
    settle();
    ASSERT_NE(sheet(), nullptr);
    // The rule turns "a--b" into "a~b". The sample itself contains no "~", so finding one shows
    // that the replacement was applied.
    EXPECT_TRUE(inSheet<QLabel>("settings.cleanup.rule.result")->text().contains(QStringLiteral("~")));
    EXPECT_FALSE(inSheet<QLineEdit>("settings.cleanup.rule.sample")->isVisible()) << "back to showing the sample";

    // The same key in a rule field does save now, since the name, the pattern and the replacement
    // are all filled in.
    QTest::keyClick(inSheet("settings.cleanup.rule.replace"), Qt::Key_Return);
    settle();
    EXPECT_EQ(sheet(), nullptr) << "saved and closed";
    ASSERT_EQ(rules().size(), 1);
    EXPECT_EQ(rules()[0].name, QStringLiteral("Dashes"));
    EXPECT_EQ(rules()[0].pattern, QStringLiteral("--"));
    EXPECT_EQ(rules()[0].replacement, QStringLiteral("~"));
    EXPECT_NE(find("settings.cleanup.rule." + rules()[0].idString()), nullptr) << "its row is listed";
}

TEST_F(CleanupPaneTest, EscapeCancelsAnEditAndChangesNothing) {
    // The markup in the name checks that the row and the editor's name field both show it as
    // typed.
    const CleanupRule stored = rule(QStringLiteral("<i>Mine</i> & co"));
    store.update([&](VimoSettings& s) { s.customCleanupRules = {stored}; });
    open();
    QWidget* row = find("settings.cleanup.rule." + stored.idString());
    ASSERT_NE(row, nullptr);
    auto* name = row->findChild<QLabel*>(QStringLiteral("name"));
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), stored.name);
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("scope"))->text(), QStringLiteral("Any app"));

    // The double click lands on the label, not on the row around it, so the row has to react to
    // clicks on its children as well.
    QTest::mouseDClick(name, Qt::LeftButton);
    settle();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(inSheet<QLabel>("settings.cleanup.rule.title")->text(), QStringLiteral("Edit Rule"));
    EXPECT_EQ(inSheet<QLineEdit>("settings.cleanup.rule.name")->text(), stored.name);
    const qsizetype before = writes();
    // These keys change only the editor's draft. The stored rule keeps its pattern "a" because
    // Escape throws the draft away.
    QTest::keyClicks(inSheet("settings.cleanup.rule.find"), QStringLiteral("zzz"));
    QTest::keyClick(inSheet("settings.cleanup.rule.find"), Qt::Key_Escape);
    settle();
    EXPECT_EQ(sheet(), nullptr);
    // Closing the sheet has to clear the model's editor too, or the model would still hold a draft
    // that no sheet shows.
    EXPECT_EQ(model.editor(), nullptr);
    EXPECT_EQ(rules(), (QList<CleanupRule>{stored}));
    EXPECT_EQ(writes(), before);
}

TEST_F(CleanupPaneTest, TheRowSwitchWritesOnlyThatRulesFlag) {
    const QList<CleanupRule> stored = {rule(QStringLiteral("one")), rule(QStringLiteral("two"))};
    store.update([&](VimoSettings& s) { s.customCleanupRules = stored; });
    open();
    QTest::mouseClick(find("settings.cleanup.rule." + stored[1].idString() + ".enabled.switch"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(rules()[0].isEnabled);
    EXPECT_FALSE(rules()[1].isEnabled);
    // The expected rule is the original with only its flag changed, so the comparison covers the
    // other fields as well.
    CleanupRule expected = stored[1];
    expected.isEnabled = false;
    EXPECT_EQ(rules()[1], expected);
    // The toggle is looked up after settle() because the change rebuilds the rows. A pointer taken
    // before the click could refer to a deleted widget.
    auto* toggle = find<BelorToggle>("settings.cleanup.rule." + stored[1].idString() + ".enabled");
    ASSERT_NE(toggle, nullptr) << "the row is drawn again";
    EXPECT_FALSE(toggle->isOn());
}

TEST_F(CleanupPaneTest, TheChooserSetsTheRulesAppAndAnyAppClearsIt) {
    open();
    QTest::mouseClick(find("settings.cleanup.addRule"), Qt::LeftButton);
    settle();
    // One request means that only the sheet asked for the catalog; the pane has no app list of its
    // own to fill.
    ASSERT_EQ(listing.pending.size(), 1) << "the sheet reads the catalog";
    // The apps are answered with Bee first, so finding Ant in row 0 below shows that the picker
    // sorts them.
    listing.answer(0, {{{"b.desktop", "Bee"}, false}, {{"a.desktop", "Ant"}, true}});
    auto* appliesTo = inSheet<QComboBox>("settings.cleanup.rule.appliesTo");
    EXPECT_EQ(appliesTo->currentText(), QStringLiteral("Any App"));
    // This entry opens the chooser and is not a value to keep, so the box has to go back to the
    // current scope while the chooser is open.
    pick(appliesTo, QStringLiteral("Choose App…"));
    auto* chooser = sheet()->chooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(appliesTo->currentText(), QStringLiteral("Any App")) << "the choice stays until Done";
    auto* picker = chooser->findChild<BelorAppPickerSheet*>();
    ASSERT_EQ(picker->rows().size(), 2);
    EXPECT_EQ(picker->rows()[0]->item().name, QStringLiteral("Ant")) << "by name";
    QTest::mouseClick(picker->rows()[0], Qt::LeftButton);
    QTest::mouseClick(chooser->findChild<QPushButton*>("app-picker.done"), Qt::LeftButton);
    settle();
    EXPECT_EQ(model.editor()->scopeApp(), (AppRef{"a.desktop", "Ant"}));
    EXPECT_EQ(appliesTo->currentText(), QStringLiteral("Ant"));
    pick(appliesTo, QStringLiteral("Any App"));
    // "Any App" is held as no app at all, not as an app with an empty id.
    EXPECT_EQ(model.editor()->scopeApp(), std::nullopt);
    EXPECT_EQ(writes(), 0) << "the editor never writes";
}

TEST_F(CleanupPaneTest, LeavingThePaneDropsTheOpenEditor) {
    open();
    QTest::mouseClick(find("settings.cleanup.addRule"), Qt::LeftButton);
    settle();
    ASSERT_NE(model.editor(), nullptr);
    // The model outlives the pane, so the pane has to drop the editor as it goes. Otherwise the
    // unfinished draft would still be open in the model without a sheet.
    pane.reset();
    EXPECT_EQ(model.editor(), nullptr);
}

} // namespace
