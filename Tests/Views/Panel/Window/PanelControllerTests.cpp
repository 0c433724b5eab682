// The panel controller offscreen: what each opening and closing does, the key monitor, the focus, and losing it.
#include "PanelWindowFixture.h"
#include "Support/LogCapture.h"
#include "Views/Panel/Logic/PanelPositioner.h"

#include <QDialog>
#include <QInputMethodEvent>
#include <QMenu>
#include <QSignalSpy>

using namespace vimo;
using namespace vimo::test;

namespace {

// Drives the panel controller through opening, closing, key handling and loss of focus, and reads
// the result from the view model, the window and what the fixture's focus, paster and store have
// recorded. An opening starts a new session, and a closing resets it, whichever way it comes
// about. The loss of focus is judged a turn after it happens, so tests that move the focus first
// wait until Qt has noticed and then run nextTurns() before they look at the panel. The tests
// built on a table of cases share one controller, so each case clears the paster's record and ends
// with the panel hidden.
TEST_F(PanelWindowTest, ShowingOpensAFreshSessionWithTheSearchFieldFocused) {
    // Leaves the traces of an earlier session while the panel is closed: a search text, an app
    // chip and, on the next line, an open Quick Look. The checks after the opening can only hold
    // if showing clears them.
    type(QStringLiteral("@notes old"));
    vm->setQuickLookVisible(true);
    statusNow.secureInputActive = true;
    statusNow.secureInputAppName = QStringLiteral("Terminal");
    focus.activeOther = 4242;
    // The fixture may already have fetched the list, so the test compares with the count at this
    // point and not with zero.
    const qsizetype fetches = store.queries.size();

    showPanel(1234);
    EXPECT_TRUE(vm->isPanelOpen());
    EXPECT_EQ(vm->query(), QString());
    EXPECT_EQ(vm->appChip(), std::nullopt);
    EXPECT_FALSE(vm->isQuickLookVisible());
    EXPECT_EQ(vm->status(), statusNow);
    EXPECT_GT(store.queries.size(), fetches) << "the list is loaded afresh";
    EXPECT_EQ(rowIDs().size(), 10);
    EXPECT_TRUE(controller->hasKeyMonitor());
    EXPECT_EQ(QApplication::focusWidget(), field());
    // The window the user came from is known before the panel is mapped; the focus is taken with the hotkey's time.
    EXPECT_EQ(focus.panelMappedAtRemember, QList<bool>{false});
    EXPECT_EQ(focus.returnTarget(), std::optional<quintptr>(4242));
    // The time given to showPanel() arrives unchanged, and the single entry shows that the focus
    // was asked for once.
    EXPECT_EQ(focus.focusTimes, QList<quint32>{1234});
}

TEST_F(PanelWindowTest, ShowingWhileVisibleChangesNothing) {
    showPanel();
    typeKeys(QStringLiteral("item 3"));
    ASSERT_EQ(vm->query(), QStringLiteral("item 3"));
    const QPoint at = window()->pos();
    const qsizetype fetches = store.queries.size();
    // Moves the pointer away so that placing the panel a second time would show as a changed
    // position.
    pointer += QPointF(300, 200);
    controller->show();
    settle();
    EXPECT_EQ(vm->query(), QStringLiteral("item 3"));
    EXPECT_EQ(field()->text(), QStringLiteral("item 3"));
    EXPECT_EQ(store.queries.size(), fetches);
    EXPECT_EQ(window()->pos(), at);
    // The window to return to is remembered once per opening. Asking again now, with the panel
    // itself in front, could replace the user's window.
    EXPECT_EQ(focus.panelMappedAtRemember.size(), 1);
}

TEST_F(PanelWindowTest, HidingClosesResetsAndTakesTheKeyMonitorAway) {
    showPanel();
    typeKeys(QStringLiteral("item"));
    // Moves the cursor off the first row, so that the 0 expected after hiding is a reset and not
    // the starting value.
    press(Qt::Key_Down);
    controller->hide();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(vm->isPanelOpen());
    EXPECT_FALSE(controller->hasKeyMonitor());
    EXPECT_EQ(vm->query(), QString());
    EXPECT_EQ(vm->cursor(), 0);
    EXPECT_EQ(field()->text(), QString()) << "the same field serves the next opening, empty";
    controller->hide(); // hidden: nothing
    EXPECT_FALSE(vm->isPanelOpen());

    // The next opening reuses the window and its view tree.
    PanelWindow* before = window();
    // Kept to compare the pointers after the next opening: callers may hold on to the window and
    // the field across showings.
    PanelSearchField* beforeField = field();
    showPanel();
    EXPECT_EQ(window(), before);
    EXPECT_EQ(field(), beforeField);
    EXPECT_TRUE(controller->hasKeyMonitor());
}

TEST_F(PanelWindowTest, TheKeyMonitorTurnsThePanelsKeysIntoIntentsAndLetsTypingThrough) {
    struct Case {
        const char* name;
        std::function<void()> keys;
        std::function<void()> check;
    } cases[] = {
        {"letters type into the field", [&] { typeKeys(QStringLiteral("item 1")); },
         [&] {
             EXPECT_EQ(field()->text(), QStringLiteral("item 1"));
             EXPECT_EQ(vm->query(), QStringLiteral("item 1"));
             EXPECT_EQ(rowIDs(), (QList<qint64>{1, 10}));
         }},
        {"the down arrow moves the cursor, the field keeps its text",
         [&] {
             typeKeys(QStringLiteral("item"));
             press(Qt::Key_Down);
         },
         [&] {
             EXPECT_EQ(vm->cursor(), 1);
             EXPECT_EQ(field()->text(), QStringLiteral("item"));
         }},
        {"Return pastes the cursor item", [&] { press(Qt::Key_Return); },
         [&] {
             // An ASSERT inside a lambda leaves only that lambda, not the test. That is enough
             // here, as it keeps first() from being called on an empty list.
             ASSERT_EQ(paster.pastes.size(), 1);
             EXPECT_EQ(paster.pastes.first().item.id, 1);
             EXPECT_EQ(paster.pastes.first().mode, PasteMode::standard);
         }},
        {"Ctrl+C copies instead of the field copying its selection", [&] { press(Qt::Key_C, Qt::ControlModifier); },
         [&] {
             EXPECT_EQ(paster.copies.size(), 1);
             EXPECT_EQ(field()->text(), QString());
         }},
        {"Escape clears the search text first",
         [&] {
             typeKeys(QStringLiteral("item"));
             press(Qt::Key_Escape);
         },
         [&] {
             EXPECT_EQ(field()->text(), QString());
             EXPECT_TRUE(controller->isVisible());
         }},
        {"Escape on an empty search text closes the panel", [&] { press(Qt::Key_Escape); },
         [&] {
             EXPECT_FALSE(controller->isVisible());
             EXPECT_FALSE(vm->isPanelOpen());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The paster outlives the cases, so without this the paste of the Return case would still
        // be in the record for those after it.
        paster.pastes.clear();
        paster.copies.clear();
        showPanel();
        c.keys();
        c.check();
        // Gives the next case an opening with an empty search text. After the case in which Escape
        // has closed the panel this does nothing.
        controller->hide();
    }
}

// The list follows the typed text a moment later (it is fetched away from the GUI thread). A key pressed before it
// arrives acts on the list of the text typed, never on the rows still on screen from before.
TEST_F(PanelWindowTest, KeysPressedWhileTheListIsFetchedWaitForIt) {
    showPanel();
    // The keys go straight to the window with no settle() between them, so the fetch stays
    // outstanding. QByteArray yields the six characters alone, while looping over the literal
    // would also send its terminating null.
    for (const char c : QByteArray("item 3"))
        QTest::keyClick(window()->windowHandle(), c);
    QTest::keyClick(window()->windowHandle(), Qt::Key_Down);
    QTest::keyClick(window()->windowHandle(), Qt::Key_Return);
    // The rest means something only while the list is still on its way, so the test stops if the
    // fetch is already done.
    ASSERT_TRUE(vm->isFetching());
    EXPECT_TRUE(paster.pastes.isEmpty()) << "the rows on screen are those of the empty search";
    EXPECT_EQ(vm->cursor(), 0);
    settle();
    QCoreApplication::processEvents();
    // The held keys act in their order on the new list. It has one row, so Down has nowhere to go
    // and Return pastes item 3; on the old list the two would have pasted item 2.
    ASSERT_EQ(paster.pastes.size(), 1);
    EXPECT_EQ(paster.pastes.first().item.id, 3) << "the one row of \"item 3\", the cursor held on it";

    // Hiding drops what still waits.
    paster.pastes.clear();
    showPanel();
    QTest::keyClick(window()->windowHandle(), 'x');
    QTest::keyClick(window()->windowHandle(), Qt::Key_Return);
    controller->hide();
    // The same two steps that let the held paste through above, so an empty record now means the
    // keys were dropped and not merely late.
    settle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(paster.pastes.isEmpty());
}

TEST_F(PanelWindowTest, WhileAnInputMethodComposesItsKeysAreItsOwn) {
    showPanel();
    // A preedit text without a commit: the field shows "ni" as marked text, and the composition
    // stays open.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(field(), &composing);
    ASSERT_TRUE(field()->hasMarkedText());
    // On any other occasion these three would paste, close the panel and move the cursor. Here
    // none of them may reach the panel.
    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    press(Qt::Key_Down);
    EXPECT_TRUE(paster.pastes.isEmpty());
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(vm->cursor(), 0);

    // A default event has an empty preedit text, so sending it with a commit string ends the
    // composition and inserts the character in one step.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("\u4f60"));
    QCoreApplication::sendEvent(field(), &committed);
    settle();
    EXPECT_FALSE(field()->hasMarkedText());
    EXPECT_EQ(vm->query(), QStringLiteral("\u4f60"));
    // None of the ten titles contains the committed character, so the search is emptied first to
    // give Return a row to paste.
    vm->setQuery(QString());
    settle();
    press(Qt::Key_Return);
    EXPECT_EQ(paster.pastes.size(), 1) << "after the composition Return is the panel's again";
}

TEST_F(PanelWindowTest, LosingTheFocusHidesThePanelOnTheNextTurn) {
    showPanel();
    typeKeys(QStringLiteral("item"));
    auto other = otherWindow();
    other->activateWindow();
    // Qt has to have heard of the loss before the turns are counted, otherwise the check could
    // still be ahead when the panel is looked at.
    ASSERT_TRUE(spinUntil([&] { return !window()->isActiveWindow(); }, 2000));
    nextTurns();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(vm->isPanelOpen());
    EXPECT_EQ(vm->query(), QString());
    EXPECT_FALSE(controller->hasKeyMonitor());
}

// Hidden and shown again before the window system's focus loss has reached Qt, the panel never stopped being
// Qt's focus window, and nothing tells its widgets it is active again. Its keys and its focus loss still count.
TEST_F(PanelWindowTest, ShownAgainRightAfterHidingThePanelStillTakesItsKeysAndHidesWhenLeft) {
    showPanel();
    controller->hide();
    // This is the state the test is about. No events may be processed between hide() and show(),
    // or the loss would arrive and the case would be an ordinary opening.
    ASSERT_EQ(QGuiApplication::focusWindow(), window()->windowHandle()) << "the focus loss is still on its way";
    controller->show();
    settle();
    EXPECT_TRUE(controller->isKey());
    EXPECT_TRUE(window()->isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), field());
    press(Qt::Key_Down);
    EXPECT_EQ(vm->cursor(), 1) << "the key was the panel's";

    auto other = otherWindow();
    other->activateWindow();
    // Waits on the controller's own view of the focus, which has to notice the loss even though Qt
    // never reported the panel active anew.
    ASSERT_TRUE(spinUntil([&] { return !controller->isKey(); }, 2000));
    nextTurns();
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(PanelWindowTest, AFocusThatComesStraightBackKeepsThePanel) {
    showPanel();
    auto other = otherWindow();
    QSignalSpy changes(qGuiApp, &QGuiApplication::focusWindowChanged);
    // Both arrive within one turn: away and back before the check of the loss runs.
    other->activateWindow();
    window()->activateWindow();
    nextTurns();
    // One change for the loss and one for the return. With fewer, the focus never left and the
    // panel's staying open would prove nothing.
    ASSERT_GE(changes.count(), 2) << "the panel did lose the focus for a moment";
    EXPECT_TRUE(controller->isKey());
    EXPECT_TRUE(controller->isVisible());
}

TEST_F(PanelWindowTest, TheContextMenuOrADialogOfThePanelKeepItAndItsKeysAreNotTaken) {
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
    } cases[] = {
        {"context menu",
         [&]() -> QWidget* {
             auto* menu = new QMenu(window());
             menu->addAction(QStringLiteral("Pin"));
             menu->popup(window()->geometry().center());
             return menu;
         }},
        {"modal dialog",
         [&]() -> QWidget* {
             auto* dialog = new QDialog(window());
             dialog->setModal(true);
             dialog->show();
             dialog->activateWindow();
             return dialog;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paster.pastes.clear();
        showPanel();
        // Takes over the widget although it also has the panel's window as parent. Deleting a
        // child first removes it from its parent, so it is not deleted twice.
        std::unique_ptr<QWidget> sheet(c.open());
        ASSERT_TRUE(spinUntil([&] { return sheet->isVisible(); }));
        // The window system may tell the panel it lost the focus; the check finds the sheet.
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(window(), &deactivate);
        nextTurns();
        EXPECT_TRUE(controller->isVisible());
        // Whether the sheet takes the activation depends on its kind and on the platform. Where
        // the panel's window stays active, there is no foreign key to test.
        if (!window()->isActiveWindow()) {
            // A key that reaches the panel's window while another window is active is not the panel's.
            press(Qt::Key_Return);
            EXPECT_TRUE(paster.pastes.isEmpty());
        }
        // The sheet goes before the panel is hidden, so the next case opens a panel with nothing
        // above it.
        sheet.reset();
        controller->hide();
    }
}

TEST_F(PanelWindowTest, APasteBeingPreparedKeepsThePanelAndANothingPastedTakesTheFocusBack) {
    // Keeps the outcome back until completeNext() is called, which holds the panel in the state of
    // awaiting a paste for as long as the test needs.
    paster.holdCompletions = true;
    paster.pasteOutcome = PasteOutcome::nothingPasted();
    showPanel();
    press(Qt::Key_Return);
    ASSERT_TRUE(vm->isAwaitingPaste());
    // An authentication dialog of the system takes the focus meanwhile.
    auto prompt = otherWindow();
    prompt->activateWindow();
    ASSERT_TRUE(spinUntil([&] { return !window()->isActiveWindow(); }, 2000));
    // The same loss of focus closes an idle panel; only the paste still being prepared keeps this
    // one open.
    nextTurns();
    EXPECT_TRUE(controller->isVisible());

    prompt->hide();
    ASSERT_TRUE(paster.completeNext());
    settle();
    // Nobody activates the panel here: the outcome that nothing was pasted has to bring the focus
    // back to it, down to the search field.
    EXPECT_TRUE(spinUntil([&] { return window()->isActiveWindow(); }));
    EXPECT_EQ(QApplication::focusWidget(), field());
    EXPECT_TRUE(controller->isVisible());
}

TEST_F(PanelWindowTest, HandingTheFocusBackHidesThePanelAndForgetsTheTarget) {
    EXPECT_EQ(controller->handFocusBack(), std::nullopt) << "hidden: nothing to hand back";
    EXPECT_EQ(focus.handBacks, 0);

    focus.activeOther = 4242;
    showPanel();
    typeKeys(QStringLiteral("item"));
    EXPECT_EQ(controller->handFocusBack(), std::optional<quintptr>(4242));
    EXPECT_EQ(focus.handBacks, 1);
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(vm->isPanelOpen());
    EXPECT_EQ(vm->query(), QString());
    // The first call used up the target, so a second one returns nothing and leaves the count of
    // hand-backs at one.
    EXPECT_EQ(controller->handFocusBack(), std::nullopt);
    EXPECT_EQ(focus.handBacks, 1);
}

TEST_F(PanelWindowTest, ThePanelIsAFramelessToolOfFixedSizeHintedBeforeEveryMapping) {
    showPanel();
    PanelWindow* w = window();
    // Compared as a whole through windowType(), because Qt::Tool is made of bits it shares with
    // other window types and testing for flags could match those too.
    EXPECT_EQ(w->windowType(), Qt::Tool);
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(w->size(), QSize(640, 440));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Vimo clips"));
    EXPECT_EQ(w->accessibleName(), QStringLiteral("Vimo clips"));
    EXPECT_TRUE(w->isShaped()) << "no compositing manager: the corners are cut by the window's shape";
    EXPECT_FALSE(w->testAttribute(Qt::WA_TranslucentBackground));
    controller->hide();
    showPanel();
    const quintptr id = quintptr(w->winId());
    // One entry for each of the two mappings, both with the same id, so the native window is kept
    // while its hints are set anew.
    EXPECT_EQ(hinted, (QList<std::pair<quintptr, bool>>{{id, false}, {id, false}}));

    // The window manager's close key hides the panel; the window lives on.
    w->close();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(vm->isPanelOpen());
    EXPECT_EQ(window(), w);
}

TEST_F(PanelWindowTest, ThePanelOpensWhereThePositionSettingPutsIt) {
    const QList<PanelPositioner::Screen> screens = PanelPositioner::screens();
    ASSERT_FALSE(screens.isEmpty());
    const QRectF area = screens.first().available;
    // Close to the corner of the area, where a panel of 640 by 440 placed around the pointer could
    // stick out. The check that the area contains the window covers this.
    pointer = area.topLeft() + QPointF(30, 30);
    for (const PanelPosition position : {PanelPosition::cursor, PanelPosition::center, PanelPosition::menuBar}) {
        settings.value.panelPosition = position;
        showPanel();
        // The expected place comes from the positioner itself, so this checks that the controller
        // passes on the setting, the pointer and the screen's area, not the arithmetic behind
        // them.
        const QPointF expected =
            PanelPositioner::panelOrigin(position, PanelPositioner::kPanelSize, pointer, area, std::nullopt);
        EXPECT_EQ(window()->pos(), expected.toPoint()) << int(position);
        EXPECT_TRUE(area.contains(QRectF(window()->geometry()))) << int(position);
        // The place is chosen on opening only, so each setting needs a showing of its own.
        controller->hide();
    }
}

TEST_F(PanelWindowTest, HidingFromScreenSharingIsSaidOnceAndChangesNothingElse) {
    // Starts capturing before the first showing, so no line of it can be missed.
    LogCapture log({QStringLiteral("app.vimo.Vimo.app")});
    showPanel();
    controller->hide();
    EXPECT_TRUE(log.lines(QStringLiteral("app.vimo.Vimo.app")).filter(QStringLiteral("screen sharing")).isEmpty());
    hidesFromSharing = true;
    for (int i = 0; i < 2; ++i) {
        showPanel();
        EXPECT_TRUE(controller->isVisible());
        controller->hide();
    }
    // Two showings with the flag on, one line in all; the showing before them, with the flag off,
    // added none.
    EXPECT_EQ(log.lines(QStringLiteral("app.vimo.Vimo.app")).filter(QStringLiteral("screen sharing")).size(), 1);
}

} // namespace
