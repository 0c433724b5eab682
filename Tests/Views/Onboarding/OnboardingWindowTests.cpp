// The first-run window's pages offscreen: their texts, the feature cards, the tiles and the shortcut recorder,
// over fakes of the probes and over the shortcut registry with a fake key grabber.
#include "OnboardingFixture.h"

#include "BelorDesign/Tokens/BelorMotion.h"
#include "BelorDesign/Views/BelorOnboardingShell.h"
#include "BelorDesign/Views/BelorPermissionRow.h"
#include "BelorDesign/Views/BelorShortcutRecorder.h"
#include "BelorDesign/Views/BelorStatusLabel.h"
#include "BelorDesign/Views/BelorSymbol.h"
#include "Fakes/FakeKeyGrabber.h"
#include "Views/MenuBar/Logic/GlobalShortcutRegistry.h"
#include "Views/MenuBar/Logic/PanelHotkey.h"
#include "Views/MenuBar/Logic/SystemHotkeyStore.h"
#include "Views/Onboarding/Widgets/OnboardingCompleteView.h"
#include "Views/Onboarding/Widgets/OnboardingFeaturesView.h"
#include "Views/Onboarding/Widgets/OnboardingPermissionView.h"
#include "Views/Onboarding/Widgets/OnboardingSetupView.h"
#include "Views/Onboarding/Widgets/OnboardingWindow.h"
#include "Views/Onboarding/Widgets/ProtectedAppCell.h"

#include <QAccessible>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace vimo {
namespace {

using test::OnboardingParts;
using Mods = BelorShortcut::Modifiers;

// Every text a page shows: labels and buttons that are not hidden, in the order they were made.
QStringList texts(const QWidget* page) {
    QStringList out;
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        // isHidden() reads the widget's own flag, so a label inside a hidden container is still
        // listed. Qt returns children depth first, so the list follows the widget tree and not the
        // places on screen.
        if (w->isHidden())
            continue;
        // Only labels and push buttons are read. Text that a custom widget paints itself does not
        // turn up here, and empty texts are dropped, so they cannot match by accident.
        if (const auto* label = qobject_cast<const QLabel*>(w); label && !label->text().isEmpty())
            out << label->text();
        else if (const auto* button = qobject_cast<const QPushButton*>(w); button && !button->text().isEmpty())
            out << button->text();
    }
    return out;
}

// Switches animations off for as long as the object lives, so a check right after a click sees the
// final state. The destructor sets the flag to true instead of restoring the earlier value, so a
// guard nested in another would end the outer one's effect too soon.
struct Animations {
    Animations() { BelorMotion::setAnimationsEnabled(false); }
    ~Animations() { BelorMotion::setAnimationsEnabled(true); }
};

// The whole window over fakes, shown, the way the router builds it.
struct WindowFixture : ::testing::Test {
    // The first member is built first and destroyed last, so the window is made, shown and torn
    // down with animations off.
    Animations still;
    OnboardingParts parts;
    std::shared_ptr<test::FakeHotkeyStore> hotkeys = std::make_shared<test::FakeHotkeyStore>();
    // The window gets a lambda that reads this member at each call, so a test can take the tray
    // away after the window is built.
    bool tray = true;
    std::unique_ptr<OnboardingViewModel> model = parts.makeModel();
    // Must stay below `model`: the window takes it by reference, and members are destroyed in
    // reverse order, so the window goes first.
    std::unique_ptr<OnboardingWindow> window =
        std::make_unique<OnboardingWindow>(*model, hotkeys, [this] { return tray; });

    void SetUp() override { window->show(); }
    BelorOnboardingShell& shell() const { return *window->shell(); }
    // Asks the shell each time, because the shown page changes with the step. Take a page's
    // widgets only after moving to that page.
    QWidget* page() const { return shell().content(); }
    void forward() const { QTest::mouseClick(shell().forwardButton(), Qt::LeftButton); }
    // Walks forward through real button clicks and does nothing when the window is already at or
    // past `step`. The largest usable value is 4, since the button on that last page finishes
    // onboarding instead of moving on.
    void goTo(int step) const {
        while (shell().state().currentStep < step)
            forward();
    }
};

TEST_F(WindowFixture, EveryPageShowsItsTextsAsWritten) {
    // Indexed by step. A page may show more than its row lists, because the loop below only asks
    // that each expected text is present.
    const QStringList expected[] = {
        {"Welcome to Vimo", "Everything you copy, kept close.\nSearch it, pin it, paste it again."},
        {"What Vimo Does", "Clipboard History", "Text, images, files and links, ready when you need them.",
         "Instant Search", "Type to find anything you copied. Pin what you reuse.", "Secret Protection",
         "Passwords and tokens are masked, encrypted and forgotten.", "Paste Redaction",
         "Secrets are redacted when you paste into apps you protect.", "Multi-Paste",
         "Paste several clips at once, or one after another.", "Context Bundles",
         "Hand AI chats clean, labelled blocks."},
        {"Permissions", "Vimo needs one permission to work.", "Accessibility",
         "Lets Vimo paste for you and redact secrets.", "Allow", "Open System Settings"},
        {"Set Up Vimo", "You can change these later in Settings.", "Open Vimo with",
         "⇧⌘C is also Inspect in Chrome. Click to record another if you use it.", "Protect these apps",
         "Secrets are redacted when you paste into them. Tap to remove."},
        {"You’re All Set!", "Press ⇧⌘C anywhere, or click Vimo in your menu bar."},
    };
    EXPECT_EQ(window->objectName(), "onboarding-view");
    for (int step = 0; step < 5; ++step) {
        goTo(step);
        // Stops here on a mismatch: the text checks below would otherwise compare the wrong page
        // and bury the cause under many failures.
        ASSERT_EQ(shell().state().currentStep, step);
        // Shell and model each report the step, and the two must agree after every move.
        EXPECT_EQ(model->stepIndex(), step);
        const QStringList shown = texts(page());
        for (const QString& text : expected[step])
            EXPECT_TRUE(shown.contains(text))
                << step << ": " << text.toStdString() << " not in " << shown.join(" | ").toStdString();
        EXPECT_EQ(shell().forwardButton()->text(), step == 4 ? "Get Started" : "Continue");
        EXPECT_EQ(shell().backButton()->isHidden(), step == 0);
    }
    // The apostrophe of the last title is the typographic one.
    EXPECT_TRUE(texts(page()).contains(QString::fromUtf8("You\xE2\x80\x99re All Set!")));
}

// makeModel() without an argument builds the page without the clipboard row. The row's button and
// the separate settings button both end in the same router call, which is why the expected list
// holds it twice.
TEST_F(WindowFixture, OnlyTheAccessibilityRowOnThisPlatformAndItsButtonsAskTheRouter) {
    goTo(2);
    EXPECT_NE(page()->findChild<BelorPermissionRow*>("onboarding.permission.accessibility"), nullptr);
    EXPECT_EQ(page()->findChild<BelorPermissionRow*>("onboarding.permission.pasteboard"), nullptr);
    // No object name is needed for this lookup, as the lines above showed that the accessibility
    // row is there and the clipboard row is not.
    QTest::mouseClick(page()->findChild<BelorPermissionRow*>()->button(), Qt::LeftButton);
    QTest::mouseClick(page()->findChild<QPushButton*>("onboarding.openSystemSettings"), Qt::LeftButton);
    EXPECT_EQ(parts.router.calls, QStringList({"requestAccessibility", "requestAccessibility"}));
}

// Time comes from the fake clock, so the test moves it by one poll interval instead of waiting.
// Polling is tied to the page being on screen: it starts on entry, and it stops on moving forward
// or closing the window.
TEST_F(WindowFixture, ThePermissionsPagePollsWhileShownAndFollowsAGrantWithinASecond) {
    goTo(1);
    EXPECT_FALSE(model->isPolling());
    forward();
    EXPECT_TRUE(model->isPolling());
    auto* row = page()->findChild<BelorPermissionRow*>("onboarding.permission.accessibility");
    // The cast is unchecked. It holds because one click from step 1 has just led to step 2, the
    // permissions page.
    auto* symbol = static_cast<OnboardingPermissionView*>(page())->symbol();
    EXPECT_FALSE(row->isGranted());
    EXPECT_FALSE(row->button()->isHidden());
    EXPECT_EQ(symbol->name(), "shield");
    EXPECT_EQ(symbol->color(), BelorColors::warningText().resolved());

    parts.accessibility.trusted = true;
    // One interval is enough for the page to read the probe again and update the row and the large
    // symbol together.
    parts.clock.advance(OnboardingViewModel::pollInterval);
    EXPECT_TRUE(row->isGranted());
    EXPECT_TRUE(row->button()->isHidden());
    EXPECT_FALSE(row->status()->isHidden());
    EXPECT_EQ(row->status()->text(), "Granted");
    EXPECT_EQ(symbol->name(), "checkmark.shield");
    EXPECT_EQ(symbol->color(), BelorColors::successText().resolved());

    forward();
    EXPECT_FALSE(model->isPolling());
    // A stopped poll must also leave no callback waiting on the clock, or it would still fire
    // after the page is gone.
    EXPECT_EQ(parts.clock.pendingCount(), 0);
    // Back on the page, and with the window closed while it is shown.
    QTest::mouseClick(shell().backButton(), Qt::LeftButton);
    // Accessibility is already granted at this point, so polling depends on the page being shown
    // and not on something still being missing.
    EXPECT_TRUE(model->isPolling());
    window->close();
    EXPECT_FALSE(model->isPolling());
}

// makeModel(true) adds the clipboard row, and the symbol turns to the checkmark only when both
// permissions are given. With Accessibility trusted and clipboard access at `ask`, for example, it
// stays the plain shield.
TEST(OnboardingPermissionView, WithTheClipboardRowBothPermissionsDecide) {
    Animations still;
    struct Case {
        bool trusted;
        PasteboardAccessState access;
        const char* symbol;
    };
    const Case cases[] = {{true, PasteboardAccessState::allowed, "checkmark.shield"},
                          {true, PasteboardAccessState::ask, "shield"},
                          {false, PasteboardAccessState::allowed, "shield"}};
    for (const Case& c : cases) {
        // Fresh parts for each case, so the router's call list starts empty and no grant carries
        // over.
        OnboardingParts parts;
        parts.accessibility.trusted = c.trusted;
        parts.privacy.state = c.access;
        // The fakes are set before the model and view exist, so the first state shown is already
        // right and the clock need not move.
        const auto model = parts.makeModel(true);
        OnboardingPermissionView view(*model);
        view.show();
        const QStringList shown = texts(&view);
        EXPECT_TRUE(shown.contains("Vimo needs two permissions to work."));
        EXPECT_TRUE(shown.contains("Paste from Other Apps"));
        EXPECT_TRUE(shown.contains("Lets Vimo see what you copy. macOS 26 and later."));
        EXPECT_EQ(view.symbol()->name(), c.symbol);
        auto* row = view.findChild<BelorPermissionRow*>("onboarding.permission.pasteboard");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->isGranted(), c.access == PasteboardAccessState::allowed);
        // Only a missing permission has a button to press, and it leads to the clipboard privacy
        // settings instead of the Accessibility request.
        if (!row->isGranted()) {
            QTest::mouseClick(row->button(), Qt::LeftButton);
            EXPECT_EQ(parts.router.calls, QStringList({"openPasteboardPrivacySettings"}));
        }
    }
}

TEST(OnboardingFeaturesView, SixCardsInTableOrderTwoToARow) {
    Animations still;
    OnboardingFeaturesView view;
    const QList<QWidget*> cards = view.grid()->cards();
    ASSERT_EQ(cards.size(), 6);
    auto* grid = view.grid()->findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    const QList<BelorOnboardingFeature>& features = OnboardingFeaturesView::features();
    const QStringList symbols{"clock",     "magnifyingglass",    "shield",
                              "eye.slash", "square.stack.3d.up", "curlybraces.square"};
    for (int i = 0; i < cards.size(); ++i) {
        // Values that no card can have: if a card were not in the layout, getItemPosition() would
        // leave them alone and the row check would fail with -1.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(cards[i]), &row, &column, &rowSpan, &columnSpan);
        // Cards fill the grid row by row: card 3 lands in row 3 / 2 = 1 and column 3 % 2 = 1.
        EXPECT_EQ(row, i / 2);
        EXPECT_EQ(column, i % 2);
        EXPECT_EQ(features[i].icon, symbols[i]);
        // Each its own shape, not the stand-in circle of an unknown name.
        EXPECT_TRUE(BelorSymbol::isKnown(features[i].icon)) << features[i].icon.toStdString();
        EXPECT_TRUE(texts(cards[i]).contains(features[i].title));
        EXPECT_TRUE(texts(cards[i]).contains(features[i].subtitle));
    }
    // Rows are pairs: an odd last entry is shown nowhere.
    EXPECT_EQ(OnboardingFeaturesView::shownFeatures(features.mid(0, 5)), features.mid(0, 4));
}

// Goes through the whole path of a tap: the tile's own state, what a screen reader is told, and
// the stored settings, which must change with no confirming step. The tile is then switched back
// from the keyboard.
TEST_F(WindowFixture, TilesSayWhetherTheyProtectAndATapWritesTheSettingsAtOnce) {
    goTo(3);
    auto* setup = static_cast<OnboardingSetupView*>(page());
    const QList<ProtectedAppCell*> cells = setup->cells();
    ASSERT_EQ(cells.size(), 6);
    for (int i = 0; i < cells.size(); ++i) {
        // Tiles keep the order of the suggested list, so index i means the same app in both.
        const AppRef& app = OnboardingViewModel::suggestedProtectedApps()[i];
        EXPECT_EQ(cells[i]->objectName(), "onboarding.protect." + app.bundleID);
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(cells[i]);
        ASSERT_NE(a11y, nullptr);
        EXPECT_EQ(a11y->text(QAccessible::Name), app.name);
        EXPECT_EQ(a11y->text(QAccessible::Value), "Protected"); // the defaults protect all six
        EXPECT_EQ(a11y->role(), QAccessible::Button);
        EXPECT_TRUE(a11y->state().selected);
    }
    ProtectedAppCell* slack = cells[3];
    QTest::mouseClick(slack, Qt::LeftButton);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(slack);
    EXPECT_EQ(a11y->text(QAccessible::Value), "Not protected");
    EXPECT_FALSE(a11y->state().selected);
    EXPECT_FALSE(slack->isSelected());
    EXPECT_FALSE(parts.settings.snapshot().protectedApps.contains(slack->app()));

    slack->setFocus();
    QTest::keyClick(slack, Qt::Key_Space);
    EXPECT_TRUE(slack->isSelected());
    // The interface fetched before the key press is asked again, so it has to report the tile's
    // present state and not a value kept from earlier.
    EXPECT_EQ(a11y->text(QAccessible::Value), "Protected");
    // An app that is protected again goes to the end of the list and does not return to its former
    // place.
    EXPECT_EQ(parts.settings.snapshot().protectedApps.last(), slack->app());
}

// A character here is what a reader sees as one: the last case starts with an e and a combining
// accent, two QChars that must stay together. An empty name gives an empty monogram.
TEST(ProtectedAppCell, TheMonogramIsTheFirstCharacterOfTheName) {
    const std::pair<QString, QString> cases[] = {
        {"Slack", "S"}, {"", ""}, {QString::fromUtf8("e\xCC\x81lan"), QString::fromUtf8("e\xCC\x81")}};
    for (const auto& [name, monogram] : cases)
        EXPECT_EQ(ProtectedAppCell({"id", name}, false, {}).monogram(), monogram) << name.toStdString();
}

TEST_F(WindowFixture, StepsOutsideTheFiveShowNothing) {
    for (int step : {-1, 5, 42}) {
        // The caller owns what content() returns, hence the unique_ptr. A step out of range gives
        // an empty widget, never null.
        std::unique_ptr<QWidget> view(window->content(step));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->children().isEmpty()) << step;
    }
    // Asking for a page's content must not move the model off its first step.
    EXPECT_EQ(model->stepIndex(), 0);
}

TEST_F(WindowFixture, ClearingTheShortcutChangesTheClosingHint) {
    goTo(3);
    auto* setup = static_cast<OnboardingSetupView*>(page());
    QTest::mouseClick(setup->recorder()->findChild<QWidget*>("shortcut-clear"), Qt::LeftButton);
    // An empty optional means that no shortcut is set, and the closing page then has no key
    // combination to offer.
    EXPECT_EQ(hotkeys->stored, std::nullopt);
    forward();
    EXPECT_EQ(page()->findChild<QLabel*>("onboarding.complete.hint")->text(), "Click Vimo in your menu bar.");
    // No tray on this desktop: the hint sends the user somewhere that exists.
    tray = false;
    // Leaving the last page and entering it again has the hint worked out anew, now with neither a
    // shortcut nor a tray to point to.
    QTest::mouseClick(shell().backButton(), Qt::LeftButton);
    forward();
    EXPECT_EQ(page()->findChild<QLabel*>("onboarding.complete.hint")->text(), "Start Vimo again to open the panel.");
}

// Finishing must close the onboarding window itself. Closing whichever window is active would hit
// `other`, which is activated first for this reason.
TEST_F(WindowFixture, GetStartedFinishesAndClosesThisWindowNotTheActiveOne) {
    QWidget other; // another window of the program, active when the user finishes
    other.show();
    other.activateWindow();
    goTo(4);
    forward();
    EXPECT_EQ(parts.completions, 1);
    EXPECT_TRUE(parts.settings.snapshot().hasCompletedOnboarding);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(other.isVisible());
}

// The Setup recorder over the real shortcut registry: recording lets the hotkey go, the registry's answer about
// other programs reaches the recorder, and what is recorded becomes the hotkey at once.
struct SetupRecorder : ::testing::Test {
    Animations still;
    OnboardingParts parts;
    test::FakeUserDefaults shortcutDefaults;
    test::FakeKeyGrabber grabber;
    // Works on the two fakes above, so they must be declared before it and outlive it.
    GlobalShortcutRegistry registry{shortcutDefaults, grabber};
    std::shared_ptr<SystemHotkeyStore> store = std::make_shared<SystemHotkeyStore>(registry);
    std::unique_ptr<OnboardingViewModel> model = parts.makeModel();
    int toggles = 0;
    // Built in SetUp(), after the key-down handler is registered. As the last member it is
    // destroyed before the model and the store it was given.
    std::unique_ptr<OnboardingSetupView> view;

    void SetUp() override {
        // Counts the presses that get through to the panel's hotkey, so a test can tell a live
        // grab from a released one.
        registry.onKeyDown(SystemHotkeyStore::togglePanel(), [this] { ++toggles; });
        view = std::make_unique<OnboardingSetupView>(*model, store);
        view->show();
    }
    BelorShortcutRecorder& recorder() const { return *view->recorder(); }
    QWidget* capture() const { return recorder().captureView(); }
};

TEST_F(SetupRecorder, RecordingPausesTheHotkeyAndTheNewCombinationWorksAfterwards) {
    // A grab holds a keysym and X modifier mask bits: Shift is 1, Control 4, Alt 8 and Super 64,
    // so Shift with Super gives 65.
    const KeyGrab shiftSuperC{'c', 1 | 64}, controlAltK{'k', 4 | 8};
    EXPECT_EQ(recorder().objectName(), "onboarding.shortcut");
    EXPECT_EQ(recorder().shortcut(), PanelHotkey::defaultShortcut);
    ASSERT_EQ(grabber.grabs.value("togglePanel"), shiftSuperC);

    QTest::mouseClick(capture(), Qt::LeftButton);
    ASSERT_TRUE(recorder().model()->isRecording());
    // The grab has to be let go while recording. A grabbed combination goes to the hotkey, so the
    // recorder could never receive the one in use.
    EXPECT_FALSE(grabber.grabs.contains("togglePanel"));
    EXPECT_FALSE(grabber.press(shiftSuperC)); // the old hotkey reaches no grab while recording
    EXPECT_EQ(toggles, 0);

    QTest::keyClick(capture(), Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(recorder().model()->isRecording());
    // The store keeps the virtual key code, 40 for K, while the grabber works with the keysym 'k'.
    // The two checks together cover the translation between them.
    EXPECT_EQ(store->shortcut(), (BelorShortcut{40, Mods::control() | Mods::option()}));
    EXPECT_EQ(grabber.grabs.value("togglePanel"), controlAltK);
    EXPECT_TRUE(grabber.press(controlAltK));
    EXPECT_EQ(toggles, 1);
    // The former combination must not stay grabbed beside the new one.
    EXPECT_FALSE(grabber.press(shiftSuperC));
}

TEST_F(SetupRecorder, ACombinationAnotherProgramHoldsShowsTheTakenNoteAndIsNotRecorded) {
    grabber.heldByOthers = {KeyGrab{'j', 4 | 8}};
    QTest::mouseClick(capture(), Qt::LeftButton);
    QTest::keyClick(capture(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    // A refusal does not end the recording, so the user can press another combination straight
    // away.
    EXPECT_TRUE(recorder().model()->isRecording());
    EXPECT_EQ(recorder().noteText(), "Already used by another application. Try another.");
    EXPECT_EQ(store->shortcut(), PanelHotkey::defaultShortcut);
    // Given up with Escape: the old hotkey is grabbed again.
    QTest::keyClick(capture(), Qt::Key_Escape);
    EXPECT_FALSE(recorder().model()->isRecording());
    EXPECT_EQ(grabber.grabs.value("togglePanel"), (KeyGrab{'c', 1 | 64}));
}

} // namespace
} // namespace vimo
