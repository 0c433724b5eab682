/*
 * Drives the widget library through real mouse, key and hover events and checks what each widget
 * shows, emits and tells screen readers. Most tests build a widget, record its signals or
 * callbacks in a local list or counter, send input and compare the record. The animation switch,
 * the appearance override and the desktop scheme are shared by the whole process, so a test that
 * changes the appearance or turns animations off puts the setting back at its end. Tests that
 * depend on keyboard focus first wait until their window is active.
 */
#include "BelorDesign/Tokens/BelorAppearance.h"
#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Tokens/BelorMotion.h"
#include "BelorDesign/Views/BelorAppPickerSheet.h"
#include "BelorDesign/Views/BelorBanner.h"
#include "BelorDesign/Views/BelorButton.h"
#include "BelorDesign/Views/BelorIconButton.h"
#include "BelorDesign/Views/BelorInlineEditLabel.h"
#include "BelorDesign/Views/BelorKeycap.h"
#include "BelorDesign/Views/BelorOnboardingFeatureGrid.h"
#include "BelorDesign/Views/BelorOnboardingShell.h"
#include "BelorDesign/Views/BelorPermissionRow.h"
#include "BelorDesign/Views/BelorSearchField.h"
#include "BelorDesign/Views/BelorSegmentedSwitch.h"
#include "BelorDesign/Views/BelorSettingsShell.h"
#include "BelorDesign/Views/BelorStatusLabel.h"
#include "BelorDesign/Views/BelorTextField.h"

#include <QAbstractAnimation>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vimo;

namespace {
// Three sections that differ in what a search can match: each of the first two has a title and one
// keyword, while the third has neither, which covers the empty title.
QList<BelorSettingsSection> sections() {
    return {{"general", "General", "gearshape", {"hotkey"}},
            {"history", "History", "clock", {"storage"}},
            {"empty", "", "circle", {}}};
}

// Keyboard focus needs an active window, so this waits for it. A failed ASSERT in a helper leaves
// just the helper: the calling test goes on with the failure recorded.
void showActive(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}
} // namespace

TEST(BelorSettingsShellView, SearchFiltersRowsWithoutTouchingTheSelection) {
    QStringList written;
    // The shell starts on "history", the second section, so a selection that wrongly followed the
    // filter would show up as a change to "general".
    BelorSettingsShell shell(sections(), "history", [](const BelorSettingsSection& s) {
        auto* pane = new QLabel(s.title + " pane");
        pane->setObjectName("pane." + s.id);
        return pane;
    });
    QObject::connect(&shell, &BelorSettingsShell::selectionChanged, [&](const QString& id) { written << id; });
    EXPECT_EQ(shell.size(), QSize(700, 550));
    ASSERT_TRUE(shell.findChild<QWidget*>("settings.sidebar.General"));
    // Row names are built from the title, not the id, so the section without a title is found
    // under the bare prefix.
    ASSERT_TRUE(shell.findChild<QWidget*>("settings.sidebar."));
    ASSERT_TRUE(shell.findChild<QWidget*>("settings.detail"));
    EXPECT_EQ(shell.visibleRows().size(), 3);
    EXPECT_EQ(shell.findChild<QLabel*>("settings.detail.header")->text(), "History");

    auto* clear = shell.searchField()->clearButton();
    // The shell is not shown in this test, so isVisible() would be false for all its children.
    // isHidden() reads the widget's own flag and works without a window on screen.
    EXPECT_TRUE(clear->isHidden());
    // "hot" is in neither "General" nor "History"; the row stays because of its keyword "hotkey".
    // Search therefore covers keywords as well as titles.
    shell.setSearchText("hot");
    EXPECT_FALSE(clear->isHidden());
    ASSERT_EQ(shell.visibleRows().size(), 1);
    EXPECT_EQ(shell.visibleRows()[0]->section().id, "general");
    EXPECT_EQ(shell.selection(), "history"); // the hidden selection stays, and its pane with it
    EXPECT_EQ(shell.findChild<QLabel*>("settings.detail.header")->text(), "History");
    shell.setSearchText("zzz");
    EXPECT_TRUE(shell.visibleRows().isEmpty());
    // The clear button empties the search, which brings all three rows back with "history", at
    // index 1, still marked as selected.
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(shell.searchText(), "");
    ASSERT_EQ(shell.visibleRows().size(), 3);
    EXPECT_TRUE(shell.visibleRows()[1]->isSelected());

    QTest::mouseClick(shell.visibleRows()[0], Qt::LeftButton);
    QTest::mouseClick(shell.visibleRows()[0], Qt::LeftButton);
    EXPECT_EQ(written, QStringList({"general", "general"})); // the same value is written again
    EXPECT_EQ(shell.findChild<QLabel*>("settings.detail.header")->text(), "General");
}

TEST(BelorOnboardingShellView, GetStartedClosesItsOwnWindowOnly) {
    // Without animations a step change is complete when the click returns, so content() and the
    // button texts can be checked at once.
    BelorMotion::setAnimationsEnabled(false);
    QWidget other; // stands in for whatever window happens to be active
    int completed = 0;
    auto* window = new QWidget;
    // The test still reads the window after it has closed and deletes it itself, so closing must
    // not destroy it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(window);
    // Two steps, numbered 0 and 1. Step 0 has no Back button and says Continue; step 1 is the last
    // and says Get Started.
    auto* shell = new BelorOnboardingShell(
        2, [&] { ++completed; },
        [](int step) {
            auto* l = new QLabel(QString("Step %1").arg(step));
            l->setObjectName(QString("step.%1").arg(step));
            return l;
        });
    layout->addWidget(shell);
    window->show();
    showActive(other); // the other window is key, not the onboarding one
    EXPECT_TRUE(shell->backButton()->isHidden());
    EXPECT_EQ(shell->forwardButton()->text(), "Continue");
    QTest::mouseClick(shell->forwardButton(), Qt::LeftButton);
    EXPECT_EQ(shell->content()->objectName(), "step.1");
    EXPECT_FALSE(shell->backButton()->isHidden());
    EXPECT_EQ(shell->forwardButton()->text(), "Get Started");
    // Going back to step 0 must also restore the forward text. After that one click leads to step
    // 1 and the next one completes, so the callback count ends at 1.
    QTest::mouseClick(shell->backButton(), Qt::LeftButton);
    EXPECT_EQ(shell->forwardButton()->text(), "Continue");
    QTest::mouseClick(shell->forwardButton(), Qt::LeftButton);
    QTest::mouseClick(shell->forwardButton(), Qt::LeftButton);
    EXPECT_EQ(completed, 1);
    // The shell has to close the window it sits in. Had it closed the active window, "other" would
    // be gone instead.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(other.isVisible());
    delete window;
    BelorMotion::setAnimationsEnabled(true);
}

TEST(BelorOnboardingShellView, TheBottomBarStaysPutWhileAStepSlidesIn) {
    // This test needs the slide to be running, so it asks for animations instead of relying on
    // what an earlier test left.
    BelorMotion::setAnimationsEnabled(true);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Three steps leave room for two forward clicks, 0 to 1 and 1 to 2, without reaching the
    // completion callback, which is empty here.
    auto* shell = new BelorOnboardingShell(3, {}, [](int step) { return new QLabel(QString("Step %1").arg(step)); });
    layout->addWidget(shell);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPushButton* forward = shell->forwardButton();
    // The button's centre in window coordinates, taken before the first click. Both clicks use
    // this same point, so a button that moved would miss the second one.
    const QPoint at = forward->mapTo(&window, forward->rect().center());
    // Pressed where a user presses, through the window, while the previous step is still sliding in.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    ASSERT_EQ(shell->state().currentStep, 1);
    EXPECT_EQ(forward->mapTo(&window, forward->rect().center()), at);
    // Position alone is not enough: a sliding step could lie over the button and take the click.
    // childAt names the widget that would really receive it.
    EXPECT_EQ(window.childAt(at), forward);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(shell->state().currentStep, 2);
}

TEST(BelorOnboardingShellView, ZeroStepsOffersGetStartedAtOnce) {
    int completed = 0;
    // The step builder is empty too. Calling an empty std::function throws, so with zero steps the
    // shell must not ask for any content.
    BelorOnboardingShell shell(0, [&] { ++completed; }, {});
    EXPECT_EQ(shell.forwardButton()->text(), "Get Started");
    EXPECT_TRUE(shell.backButton()->isHidden());
    QTest::mouseClick(shell.forwardButton(), Qt::LeftButton);
    EXPECT_EQ(completed, 1);
}

TEST(BelorOnboardingPages, WelcomeTitleStaysHiddenUntilShown) {
    BelorOnboardingWelcomeView welcome("Vimo", "sparkles", "Clipboard history", std::nullopt);
    EXPECT_EQ(welcome.titleOpacity(), 0);
    // With animations off, show() brings the title straight to full opacity. With them on, the
    // value right after show() would depend on timing.
    BelorMotion::setAnimationsEnabled(false);
    welcome.show();
    EXPECT_EQ(welcome.titleOpacity(), 1);
    BelorOnboardingFeatureGrid empty("Features", {});
    EXPECT_TRUE(empty.cards().isEmpty());
    EXPECT_EQ(BelorOnboardingFeatureGrid::entranceDelayMs(6), 480);
    BelorMotion::setAnimationsEnabled(true);
}

TEST(BelorTextFieldView, CommitCancelNumericFilterAndOutsideClick) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    BelorTextField::Options numeric;
    numeric.numericOnly = true;
    auto* field = new BelorTextField("Amount", "12", numeric);
    auto* label = new QLabel("not focusable");
    auto* other = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(label);
    layout->addWidget(other);
    QStringList log;
    // The value is read inside the signal handler, so the log also proves that the field has its
    // final value before it emits.
    QObject::connect(field, &BelorTextField::committed, [&] { log << "commit:" + field->value(); });
    QObject::connect(field, &BelorTextField::cancelled, [&] { log << "cancel:" + field->value(); });
    showActive(window);

    field->setFocus();
    field->selectAll();
    // The filter works character by character: digits, minus and dot stay, letters go. "a1-b.2.c"
    // becomes "1-.2.", which is not a valid number, so whoever reads the value still has to parse
    // it with care.
    QTest::keyClicks(field, "a1-b.2.c");
    EXPECT_EQ(field->value(), "1-.2.");
    field->setValue("999"); // ignored while editing
    EXPECT_EQ(field->value(), "1-.2.");
    // Escape brings back the value from before the edit, "12", and ends the edit by giving up the
    // focus.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->value(), "12");
    EXPECT_FALSE(field->hasFocus());

    field->setFocus();
    QTest::keyClicks(field, "3");
    // The label does not accept focus, so a click on it would not take the focus from the field by
    // itself. The field has to notice the click and commit on its own.
    QTest::mouseClick(label, Qt::LeftButton); // a click elsewhere in the window commits
    EXPECT_FALSE(field->hasFocus());
    field->setFocus();
    QTest::keyClicks(field, "4");
    QTest::keyClick(field, Qt::Key_Return);
    // Each edit starts from the last committed value: 12 is kept by the cancel, typing 3 gives
    // 123, and typing 4 gives 1234.
    EXPECT_EQ(log, QStringList({"cancel:12", "commit:123", "commit:1234"}));
    // The same call that was ignored during an edit takes effect now that Return has ended it.
    field->setValue("5");
    EXPECT_EQ(field->value(), "5");
}

TEST(BelorInlineEditLabelView, TrimsKeepsBlankNamesAndCancels) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new BelorInlineEditLabel("Old", QFont(), BelorInlineEditLabel::PencilVisibility::onHover);
    layout->addWidget(label);
    int commits = 0;
    QObject::connect(label, &BelorInlineEditLabel::committed, [&] { ++commits; });
    showActive(window);
    EXPECT_TRUE(label->pencil()->isHidden());
    // Sets the hover state directly, so the test does not depend on where the pointer is. In this
    // mode the pencil appears only while hovering.
    label->setHovering(true);
    EXPECT_FALSE(label->pencil()->isHidden());
    EXPECT_EQ(label->pencil()->accessibleName(), "Rename Old");

    label->beginEdit();
    ASSERT_TRUE(label->editor());
    label->editor()->setFocus();
    label->editor()->selectAll();
    // The spaces typed before the name do not reach the stored text, and Return counts as one
    // commit.
    QTest::keyClicks(label->editor(), "  New\t");
    QTest::keyClick(label->editor(), Qt::Key_Return);
    EXPECT_EQ(label->text(), "New");
    EXPECT_EQ(commits, 1);

    label->beginEdit();
    label->editor()->setFocus();
    label->editor()->selectAll();
    // A name of nothing but spaces keeps the old text, yet the commit is still signalled: the
    // counter goes to 2. A listener cannot take the signal as proof that the text changed.
    QTest::keyClicks(label->editor(), "   ");
    QTest::keyClick(label->editor(), Qt::Key_Return);
    EXPECT_EQ(label->text(), "New");
    EXPECT_EQ(commits, 2);

    label->beginEdit();
    label->editor()->setFocus();
    // Escape drops what was typed and emits no commit, so both the text and the counter stay as
    // they were.
    QTest::keyClicks(label->editor(), "Other");
    QTest::keyClick(label->editor(), Qt::Key_Escape);
    EXPECT_EQ(label->text(), "New");
    EXPECT_EQ(commits, 2);
    EXPECT_FALSE(label->isEditing());
}

TEST(BelorAppPickerView, BulkButtonsActOnTheSearchAndCountEverything) {
    QList<BelorAppPickerItem> items{{"a.term", "Terminal", "a.term", {}, true},
                                    {"b.fox", "Firefox", "b.fox", {}, false}};
    int done = 0;
    // The starting selection holds an id that is not among the items. It has no row, but it is
    // counted and must survive the bulk buttons.
    BelorAppPickerSheet sheet(items, {"gone.app"}, "Search applications", [&] { ++done; });
    QList<QSet<QString>> writes;
    QObject::connect(&sheet, &BelorAppPickerSheet::selectionChanged, [&](const QSet<QString>& s) { writes << s; });
    EXPECT_EQ(sheet.size(), QSize(400, 470));
    sheet.show();
    EXPECT_EQ(sheet.countText(), "1 selected");
    // The query is trimmed and compared without regard to case, so this finds "Firefox" alone.
    sheet.setQuery("  FIRE ");
    ASSERT_EQ(sheet.rows().size(), 1);
    // Select All adds the rows the search shows and leaves the rest of the selection alone:
    // "b.fox" joins "gone.app", while the filtered-out "a.term" stays unselected.
    QTest::mouseClick(sheet.findChild<QPushButton*>("app-picker.select-all"), Qt::LeftButton);
    EXPECT_EQ(sheet.selection(), (QSet<QString>{"gone.app", "b.fox"}));
    sheet.setQuery("");
    ASSERT_EQ(sheet.rows().size(), 2);
    QApplication::processEvents();                                           // lay the new rows out
    QTest::mouseClick(sheet.rows()[0], Qt::LeftButton, {}, QPoint(300, 20)); // empty space before the dot
    EXPECT_TRUE(sheet.selection().contains("a.term"));
    EXPECT_TRUE(sheet.rows()[0]->isSelected());
    // Three ids: the one without a row, Firefox from Select All, and Terminal from the row click.
    EXPECT_EQ(sheet.countText(), "3 selected");
    // With the query empty both rows are listed, so both are removed. "gone.app" has no row and
    // stays.
    QTest::mouseClick(sheet.findChild<QPushButton*>("app-picker.deselect-all"), Qt::LeftButton);
    EXPECT_EQ(sheet.selection(), (QSet<QString>{"gone.app"}));
    // One signal per user action: Select All, the row click and Deselect All. Changing the query
    // writes nothing.
    EXPECT_EQ(writes.size(), 3);
    QTest::mouseClick(sheet.findChild<QPushButton*>("app-picker.done"), Qt::LeftButton);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(sheet.findChild<QWidget*>("app-picker.row.a.term"));
}

TEST(BelorSmallViews, TonesButtonsAndRows) {
    // The tone colours depend on the appearance, so it is fixed here instead of following the
    // desktop. The label is built once and asked again after the switch, which shows that color()
    // is not frozen at construction.
    BelorAppearance::shared().setOverride(false);
    BelorStatusLabel danger("Broken", BelorStatusTone::danger);
    EXPECT_EQ(danger.symbolName(), "xmark.octagon");
    EXPECT_EQ(danger.color(), belorRgb8(185, 28, 28));
    BelorAppearance::shared().setOverride(true);
    EXPECT_EQ(danger.color(), belorRgb8(255, 157, 151));
    BelorAppearance::shared().setOverride(std::nullopt);
    BelorStatusLabel custom("Fine", BelorStatusTone::warning, QString("sparkles"));
    EXPECT_EQ(custom.symbolName(), "sparkles");

    // A button title without a handler gives no button at all. The message is set as plain text,
    // so markup in it is shown as typed.
    BelorBanner noAction(BelorBannerTone::danger, std::nullopt, "<b>not bold</b>", QString("Fix"), {});
    EXPECT_EQ(noAction.symbolName(), "exclamationmark.triangle");
    EXPECT_EQ(noAction.button(), nullptr);
    EXPECT_EQ(noAction.findChild<QLabel*>()->textFormat(), Qt::PlainText);
    int pressed = 0;
    BelorBanner withAction(BelorBannerTone::accent, std::nullopt, "Info", QString("Open"), [&] { ++pressed; });
    EXPECT_EQ(withAction.symbolName(), "info.circle");
    ASSERT_TRUE(withAction.button());
    QTest::mouseClick(withAction.button(), Qt::LeftButton);
    EXPECT_EQ(pressed, 1);

    // The cap is at least 18 by 18, even with no text. Longer text makes it wider, not taller.
    BelorKeycap empty("");
    EXPECT_EQ(empty.sizeHint(), QSize(18, 18));
    BelorKeycap wide("Space");
    EXPECT_GT(wide.sizeHint().width(), 18);
    EXPECT_EQ(wide.sizeHint().height(), 18);
    // The accessible name is the keys, a space and the label. With no keys the space remains in
    // front.
    BelorKeyHint hint({}, "Copy");
    EXPECT_EQ(hint.accessibleName(), " Copy");
    // Two actions with the same symbol and title still get different ids, so they can be told
    // apart in one toolbar.
    const auto a = BelorFooterAction::make("gearshape", "Settings");
    const auto b = BelorFooterAction::make("gearshape", "Settings");
    EXPECT_NE(a.id, b.id);
    BelorFooterToolbar toolbar({a}, {b});
    EXPECT_EQ(toolbar.findChildren<QAbstractButton*>().size(), 2);
    EXPECT_EQ(toolbar.findChildren<QAbstractButton*>()[0]->objectName(), "");

    BelorButton secondary("Go", std::nullopt, BelorButtonVariant::secondary);
    // The secondary button takes the text colour of the current appearance, while the primary one
    // has white content.
    EXPECT_EQ(secondary.contentColor(), BelorColors::text().resolved());
    BelorButton primary("Go", std::nullopt, BelorButtonVariant::primary);
    EXPECT_EQ(primary.contentColor(), QColor(Qt::white));

    int granted = 0;
    // The row shows either the button or the status. The click just calls back to the owner, and
    // it is setGranted that swaps the two.
    BelorPermissionRow row("Accessibility", "Needed to paste.", false, "Granted", "Grant", [&] { ++granted; });
    EXPECT_FALSE(row.button()->isHidden());
    EXPECT_TRUE(row.status()->isHidden());
    QTest::mouseClick(row.button(), Qt::LeftButton);
    EXPECT_EQ(granted, 1);
    row.setGranted(true);
    EXPECT_TRUE(row.button()->isHidden());
    EXPECT_FALSE(row.status()->isHidden());
}

TEST(BelorSmallViews, ToggleTakesTheSwitchOnlyAndSegmentsWriteAgain) {
    // Lets the thumb reach its end position within the click, so 1.0 can be compared without
    // waiting.
    BelorMotion::setAnimationsEnabled(false);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* toggle = new BelorToggle("Launch at login");
    layout->addWidget(toggle);
    window.resize(300, 60);
    window.show();
    // Five pixels from the left edge is on the text. Unlike a plain check box, the toggle does not
    // flip there; the switch part has to be hit.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(5, toggle->height() / 2)); // on the label
    EXPECT_FALSE(toggle->isOn());
    QTest::mouseClick(toggle->switchWidget(), Qt::LeftButton);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(toggle->thumbPosition(), 1.0);

    BelorSegmentedSwitch seg({1, 2}, 2, [](const QVariant& v) { return QString("Option %1").arg(v.toInt()); });
    QList<QVariant> writes;
    QObject::connect(&seg, &BelorSegmentedSwitch::selectionWritten, [&](const QVariant& v) { writes << v; });
    // Index 1 holds value 2, which is already selected, and it is written all the same. Index 0
    // then writes 1, giving the list 2, 1.
    QTest::mouseClick(seg.segments()[1], Qt::LeftButton);
    QTest::mouseClick(seg.segments()[0], Qt::LeftButton);
    EXPECT_EQ(writes, (QList<QVariant>{2, 1}));
    EXPECT_EQ(seg.selection(), 1);
    BelorMotion::setAnimationsEnabled(true);
}

// A switch whose owner refuses the flip and sets it back while the switch tells of it (a login item the system
// refused): both moves animate at once, and the thumb must come to rest where the value is.
TEST(BelorSmallViews, AToggleSetBackWhileItReportsTheFlipComesToRestAtTheValueSetBack) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* toggle = new BelorToggle("Launch at login");
    layout->addWidget(toggle);
    window.show();
    // Runs inside the toggle's own signal, so the value is set back before the first flip has
    // finished reporting.
    QObject::connect(toggle, &BelorToggle::toggled, toggle, [toggle](bool on) {
        if (on) {
            // Keeps setOn(false) from sending a second toggled signal while the first is still
            // being delivered.
            const QSignalBlocker blocker(toggle);
            toggle->setOn(false);
        }
    });
    QTest::mouseClick(toggle->switchWidget(), Qt::LeftButton);
    EXPECT_FALSE(toggle->isOn());
    // Polls until both animations have run out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggle->findChildren<QAbstractAnimation*>().isEmpty(); }, 3000));
    // Checked after the animations are gone: if the first move had the last word, the thumb would
    // rest at 1.0 while isOn() is false.
    EXPECT_EQ(toggle->thumbPosition(), 0.0);
}

// Fusion draws an empty check box on the dark palette as a dark square with an edge hardly lighter than the
// window; the library's style gives it an edge that reads, in light and dark alike.
TEST(BelorSmallViews, AnEmptyCheckBoxHasAnEdgeThatStandsOutFromItsWindow) {
    for (const bool dark : {true, false}) {
        BelorAppearance::shared().setOverride(dark);
        QCheckBox box(QStringLiteral("Check for updates automatically"));
        box.show();
        // Lets pending show, palette and style events run before the box is painted into an image.
        QCoreApplication::processEvents();
        const QImage image = box.grab().toImage();
        QStyleOptionButton option;
        option.initFrom(&box);
        // The style decides where the square sits inside the check box, so its position is asked
        // for instead of assumed.
        const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
        const int window = box.palette().color(QPalette::Window).lightness();
        int edge = 0;
        // Scans the two leftmost pixel columns and keeps the strongest contrast with the window.
        // The ends are left out because rounded corners are blended with the background: for an
        // indicator from 0 to 15, y runs from 2 to 13. The absolute difference serves dark and
        // light alike.
        for (int y = indicator.top() + 2; y < indicator.bottom() - 1; ++y)
            for (int x = indicator.left(); x <= indicator.left() + 1; ++x)
                edge = std::max(edge, std::abs(image.pixelColor(x, y).lightness() - window));
        EXPECT_GE(edge, 45) << (dark ? "dark" : "light");
    }
    BelorAppearance::shared().setOverride(std::nullopt);
}

TEST(BelorAccessibility, SelectedTraitRoleAndValueReachScreenReaders) {
    BelorSettingsShell shell(sections(), "general", {});
    auto* row = shell.findChild<QWidget*>("settings.sidebar.General");
    auto* other = shell.findChild<QWidget*>("settings.sidebar.History");
    ASSERT_TRUE(row && other);
    // The interfaces are fetched once and read again after the selection moves, so they have to
    // report the row's present state and not a copy from when they were made.
    QAccessibleInterface* selected = QAccessible::queryAccessibleInterface(row);
    QAccessibleInterface* unselected = QAccessible::queryAccessibleInterface(other);
    ASSERT_TRUE(selected && unselected);
    EXPECT_TRUE(selected->state().checked);
    EXPECT_FALSE(unselected->state().checked);
    // A selection set by code must reach the accessible state just as a click does.
    shell.setSelection("history");
    EXPECT_FALSE(selected->state().checked);
    EXPECT_TRUE(unselected->state().checked);
    QTest::mouseClick(other, Qt::LeftButton); // a click on the selected row keeps it selected
    EXPECT_TRUE(unselected->state().checked);
    // The heading role lets screen reader users jump to the title of the pane.
    auto* header = QAccessible::queryAccessibleInterface(shell.findChild<QWidget*>("settings.detail.header"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->role(), QAccessible::Heading);
}

TEST(BelorTextFieldView, AutoFocusReachesAFieldThatJoinsItsWindowLater) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLineEdit);
    showActive(window);
    BelorSearchField search("", "Search clips"); // created before it has a window
    // Adding it to the layout makes the window its parent, which is when the field first belongs
    // to an active window.
    layout->addWidget(&search);
    search.show();
    QApplication::processEvents(); // the focus request runs on the next turn of the event loop
    EXPECT_TRUE(search.field()->hasFocus());
    EXPECT_TRUE(search.clearButton()->isHidden());
    // Shows that the focus is usable: the typed letter arrives, the clear button appears with it,
    // and clearing hides the button again.
    QTest::keyClicks(search.field(), "q");
    EXPECT_EQ(search.text(), "q");
    EXPECT_FALSE(search.clearButton()->isHidden());
    QTest::mouseClick(search.clearButton(), Qt::LeftButton);
    EXPECT_EQ(search.text(), "");
    EXPECT_TRUE(search.clearButton()->isHidden());
    layout->removeWidget(&search);
    // The search field lives on the stack, so it is taken back from the window, which would
    // otherwise count it among the children it owns.
    search.setParent(nullptr);
}

TEST(BelorSmallViews, HoverHighlightFollowsThePointer) {
    BelorMotion::setAnimationsEnabled(false);
    QLabel target("Row");
    belorHoverEffect(&target);
    EXPECT_FALSE(belorIsHovering(&target));
    // Enter and leave events are sent by hand, so the result does not depend on the real pointer.
    // The three points are the local, window and global positions.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&target, &enter);
    EXPECT_TRUE(belorIsHovering(&target));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&target, &leave);
    EXPECT_FALSE(belorIsHovering(&target));
    BelorMotion::setAnimationsEnabled(true);
}

TEST(BelorAppearanceService, DarkAnswerOverALightPaletteInstallsADarkPalette) {
    auto& appearance = BelorAppearance::shared();
    const bool startedDark = BelorAppearance::isDarkPalette(QGuiApplication::palette());
    // The rest makes sense only from a light palette. Stopping here is harmless for later tests,
    // since nothing shared has been changed yet.
    ASSERT_FALSE(startedDark) << "the offscreen palette is light";
    appearance.setOverride(true);
    EXPECT_TRUE(appearance.isDark());
    EXPECT_TRUE(BelorAppearance::isDarkPalette(QGuiApplication::palette()));
    // The colour tokens and the installed palette must agree, or the library's own surfaces would
    // differ from standard widgets beside them.
    EXPECT_EQ(BelorColors::surface().resolved(), QGuiApplication::palette().color(QPalette::Window));
    appearance.setDesktopScheme(BelorAppearance::DesktopScheme::preferLight); // the override still wins
    EXPECT_TRUE(appearance.isDark());
    // With the override gone the desktop scheme set above decides, and it says light.
    appearance.setOverride(std::nullopt);
    EXPECT_FALSE(appearance.isDark());
    EXPECT_FALSE(BelorAppearance::isDarkPalette(QGuiApplication::palette())); // the original palette is back
    // Removes the scheme from the shared service so that it does not decide the appearance in
    // later tests.
    appearance.setDesktopScheme(std::nullopt);
}
