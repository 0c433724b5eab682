/*
 * Exercises the recorder as a real widget: simulated clicks and keys go to its capture view, and
 * the tests read back the model, the note, the border and a log of events. The window adds a
 * competing focus target and two shortcuts, which shows that recording keeps keys away from the
 * window and that an idle recorder lets them through. Recording has to end whenever the field
 * loses the keyboard, whether by focus change, window change, hiding or destruction. The owner is
 * told each time, so that it can resume what it paused.
 */
#include "BelorDesign/Tokens/BelorAppearance.h"
#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Views/BelorShortcutRecorder.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace vimo;
using M = BelorShortcut::Modifiers;

namespace {
const BelorShortcut kPanel{8, M::shift() | M::command()};

// A window with a recorder, another control and two window shortcuts that must not fire while recording.
struct RecorderWindow {
    // The layout hands the recorder and the line edit to the window as children, so the raw
    // pointers need no delete and are valid as long as the window is.
    RecorderWindow() {
        auto* layout = new QVBoxLayout(&window);
        recorder = new BelorShortcutRecorder("Panel shortcut", kPanel, kPanel, {},
                                             [this](bool on) { log << (on ? "recording:on" : "recording:off"); });
        // The value is read back from the recorder when the signal arrives, so a log entry also
        // proves that the new shortcut was already stored by then.
        QObject::connect(recorder, &BelorShortcutRecorder::shortcutChanged, [this] {
            const auto s = recorder->shortcut();
            log << (s ? "change:" + s->compactDescription() : QStringLiteral("change:none"));
        });
        other = new QLineEdit;
        layout->addWidget(recorder);
        layout->addWidget(other);
        // The Meta key stands for command, so these two are command W and command Q, both of which
        // the recorder rejects as reserved.
        auto* close = new QShortcut(QKeySequence(Qt::META | Qt::Key_W), &window);
        QObject::connect(close, &QShortcut::activated, [this] { log << "shortcut:close"; });
        auto* quit = new QShortcut(QKeySequence(Qt::META | Qt::Key_Q), &window);
        QObject::connect(quit, &QShortcut::activated, [this] { log << "shortcut:quit"; });
        window.show();
        window.activateWindow();
        // Focus and window shortcuts depend on an active window, so the tests must not send input
        // before this wait is over. It is an EXPECT because a fatal gtest assertion cannot be used
        // in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget* capture() const { return recorder->captureView(); }

    QStringList log; // declared first: the recorder reports the end of recording while the window goes away
    QWidget window;
    BelorShortcutRecorder* recorder = nullptr;
    QLineEdit* other = nullptr;
};
} // namespace

TEST(BelorShortcutRecorderView, ClickStartsRecordingAndShowsTheRecordingLook) {
    // The appearance is shared by the whole process, so the override is set before any colour is
    // compared and taken back at the end for the tests that follow.
    BelorAppearance::shared().setOverride(false);
    RecorderWindow w;
    EXPECT_EQ(w.recorder->borderColor(), BelorColors::border().resolved());
    QTest::mouseClick(w.capture(), Qt::LeftButton);
    EXPECT_TRUE(w.recorder->model()->isRecording());
    EXPECT_TRUE(w.capture()->hasFocus());
    EXPECT_EQ(w.log, QStringList({"recording:on"}));
    EXPECT_EQ(w.recorder->borderColor(), BelorColors::accent());
    EXPECT_EQ(w.recorder->borderWidth(), 1.5);
    EXPECT_EQ(w.recorder->noteText(), "Esc to cancel \u00B7 Delete to clear");
    EXPECT_FALSE(w.recorder->findChild<QWidget*>("shortcut-clear")->isVisible());
    BelorAppearance::shared().setOverride(std::nullopt);
}

TEST(BelorShortcutRecorderView, RecordingTakesKeysThatWouldFireShortcuts) {
    RecorderWindow w;
    QTest::mouseClick(w.capture(), Qt::LeftButton);
    // Command W is both a window shortcut and a reserved combination. The recorder must show its
    // message and the window must stay open to further keys; the full log compared below would
    // contain shortcut:close if the window had got the key.
    QTest::keyClick(w.capture(), Qt::Key_W, Qt::MetaModifier);
    EXPECT_TRUE(w.recorder->model()->isRecording());
    EXPECT_EQ(w.recorder->noteText(), "\u2318W closes windows. Try another.");
    EXPECT_EQ(w.recorder->noteSymbol(), "exclamationmark.circle");
    EXPECT_EQ(w.recorder->borderColor(), BelorColors::dangerText().resolved());
    // A missing modifier gets the triangle and a reserved combination the circle, so the symbol
    // tells the two kinds of problem apart.
    QTest::keyClick(w.capture(), Qt::Key_K, Qt::ShiftModifier);
    EXPECT_EQ(w.recorder->noteText(), "Add \u2318, \u2325 or \u2303");
    EXPECT_EQ(w.recorder->noteSymbol(), "exclamationmark.triangle");
    EXPECT_EQ(w.recorder->model()->pressed(), QStringList({"\u21E7", "K"}));
    QTest::keyClick(w.capture(), Qt::Key_K, Qt::MetaModifier | Qt::AltModifier);
    EXPECT_EQ(w.log, QStringList({"recording:on", "recording:off", "change:\u2325\u2318K"}));
    // Idle again: the window's shortcuts work as before.
    QTest::keyClick(w.capture(), Qt::Key_W, Qt::MetaModifier);
    EXPECT_EQ(w.log.last(), "shortcut:close");
}

TEST(BelorShortcutRecorderView, FocusedIdleFieldStartsWithSpaceButNotShiftSpace) {
    RecorderWindow w;
    w.capture()->setFocus();
    // Without a recording in progress, only the plain key may start one, so the same key with
    // shift leaves the field idle.
    QTest::keyClick(w.capture(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_FALSE(w.recorder->model()->isRecording());
    QTest::keyClick(w.capture(), Qt::Key_Space);
    EXPECT_TRUE(w.recorder->model()->isRecording());
    QTest::keyClick(w.capture(), Qt::Key_Escape);
    EXPECT_FALSE(w.recorder->model()->isRecording());
    EXPECT_EQ(w.recorder->shortcut(), kPanel);
    // Return starts recording from the focused field just as Space does, even right after a
    // cancel.
    QTest::keyClick(w.capture(), Qt::Key_Return);
    EXPECT_TRUE(w.recorder->model()->isRecording());
}

TEST(BelorShortcutRecorderView, FocusLossTabAndDeactivationCancel) {
    RecorderWindow w;
    QTest::mouseClick(w.capture(), Qt::LeftButton);
    // Moving the focus by code must cancel just as Tab does; there is no key event here for the
    // recorder to react to.
    w.other->setFocus();
    EXPECT_FALSE(w.recorder->model()->isRecording());
    QTest::mouseClick(w.capture(), Qt::LeftButton);
    QTest::keyClick(w.capture(), Qt::Key_Tab);
    EXPECT_FALSE(w.recorder->model()->isRecording());
    EXPECT_FALSE(w.capture()->hasFocus()); // Tab moved the focus on
    QTest::mouseClick(w.capture(), Qt::LeftButton);
    // A second window takes the activation away while the capture view was recording, the third
    // way of losing the keyboard in this test.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    EXPECT_FALSE(w.recorder->model()->isRecording());
    EXPECT_EQ(w.recorder->shortcut(), kPanel);
    // Three starts and three ends, with no change entry between them: each loss of the keyboard
    // cancels and none stores a value.
    EXPECT_EQ(w.log, QStringList({"recording:on", "recording:off", "recording:on", "recording:off", "recording:on",
                                  "recording:off"}));
}

TEST(BelorShortcutRecorderView, HiddenOrDestroyedWhileRecordingResumesTheOwner) {
    QStringList log;
    {
        RecorderWindow w;
        QTest::mouseClick(w.capture(), Qt::LeftButton);
        // Hiding ends the recording at once, while the widget still exists.
        w.recorder->hide();
        EXPECT_EQ(w.log, QStringList({"recording:on", "recording:off"}));
    }
    auto* holder = new QWidget;
    auto* recorder = new BelorShortcutRecorder(
        "Panel shortcut", kPanel, kPanel, {}, [&log](bool on) { log << (on ? "on" : "off"); }, holder);
    // The holder is never shown, so recording is started through the model instead of by a click.
    recorder->model()->startRecording();
    // Deleting the parent deletes the recorder in the middle of a recording. Its callback still
    // runs and writes to log by reference, which works because log outlives the holder.
    delete holder;
    EXPECT_EQ(log, QStringList({"on", "off"}));
}

TEST(BelorShortcutRecorderView, OutsideValueChangeAndButtons) {
    RecorderWindow w;
    w.recorder->setShortcut(BelorShortcut{40, M::command()});
    EXPECT_EQ(w.recorder->model()->keycaps(), QStringList({"\u2318", "K"}));
    // An assignment from outside updates the caps without emitting shortcutChanged.
    EXPECT_TRUE(w.log.isEmpty());
    auto* reset = w.recorder->findChild<QWidget*>("shortcut-reset");
    ASSERT_TRUE(reset);
    // The assigned command K differs from the default, so reset shows; after the click the values
    // are equal and it hides again.
    EXPECT_TRUE(reset->isVisible());
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(w.log, QStringList({"change:\u21E7\u2318C"}));
    EXPECT_FALSE(reset->isVisible());
    auto* clear = w.recorder->findChild<QWidget*>("shortcut-clear");
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(w.log.last(), "change:none");
    EXPECT_FALSE(w.recorder->shortcut());
}

TEST(BelorShortcutRecorderView, CaptureViewSpeaksTheModelsValue) {
    RecorderWindow w;
    QAccessibleInterface* capture = QAccessible::queryAccessibleInterface(w.capture());
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->role(), QAccessible::Button);
    EXPECT_EQ(capture->text(QAccessible::Name), "Panel shortcut");
    EXPECT_EQ(capture->text(QAccessible::Value), "Shift Command C");
    QTest::mouseClick(w.capture(), Qt::LeftButton);
    // The same interface object gives the new text, so the value is taken from the model at each
    // query and not fixed when the interface was created.
    EXPECT_EQ(capture->text(QAccessible::Value), "Recording. Type a shortcut");
}
