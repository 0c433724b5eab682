/*
 * Drives the real slider widget with simulated mouse and key events in an active window. Each test
 * builds its own window, acts on the label or the track, then compares the value, the label text
 * and the list of values the slider signalled. That list separates user edits from values set by
 * code, because setValue does not add to it. The window has to be active before the first click,
 * since the label's editing depends on keyboard focus.
 */
#include "BelorDesign/Views/BelorSlider.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vimo;

namespace {
// The layout makes the window the parent of both children, so the raw pointers are not deleted
// here and stay valid as long as the window does.
struct SliderWindow {
    SliderWindow() {
        auto* layout = new QVBoxLayout(&window);
        slider = new BelorSlider(512, 50, 2048, 25, "MB", 0);
        other = new QPushButton("Elsewhere");
        other->setFocusPolicy(Qt::NoFocus); // a click on it must still commit through the monitor
        layout->addWidget(slider);
        layout->addWidget(other);
        QObject::connect(slider, &BelorSlider::valueChanged, [this](double v) { written << v; });
        window.resize(400, 120);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget window;
    BelorSlider* slider = nullptr;
    QPushButton* other = nullptr;
    QList<double> written;
};
} // namespace

TEST(BelorSliderView, ClickingTheLabelSelectsOnlyTheNumber) {
    SliderWindow w;
    QLineEdit* label = w.slider->label();
    EXPECT_EQ(label->text(), "512 MB");
    // Four pixels from the right edge is away from the number, yet the number alone must end up
    // selected, so that typing replaces it and leaves the unit.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(label->width() - 4, label->height() / 2));
    EXPECT_TRUE(label->hasFocus());
    EXPECT_EQ(label->selectedText(), "512");
    QTest::keyClicks(label, "3x0");
    EXPECT_EQ(label->text(), "30 MB"); // the letter never shows
    QTest::keyClick(label, Qt::Key_Return);
    EXPECT_EQ(w.slider->value(), 50); // 30 snaps to 25, clamped to 50
    EXPECT_EQ(label->text(), "50 MB");
}

TEST(BelorSliderView, OutsideClickCommitsAndInsideClickDoesNot) {
    SliderWindow w;
    QLineEdit* label = w.slider->label();
    QTest::mouseClick(label, Qt::LeftButton);
    QTest::keyClicks(label, "310");
    // A second click within the label must keep the edit open, so nothing may have been written
    // yet.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, label->height() / 2));
    EXPECT_TRUE(w.written.isEmpty());
    // While typing, outside value changes leave the text alone.
    w.slider->setValue(1000);
    EXPECT_TRUE(label->text().startsWith("310"));
    QTest::mouseClick(w.other, Qt::LeftButton);
    EXPECT_FALSE(label->hasFocus());
    // One entry means one commit: 310 snaps to 300, and the earlier setValue(1000) left no trace
    // in the list.
    EXPECT_EQ(w.written, QList<double>({300}));
    EXPECT_EQ(label->text(), "300 MB");
}

TEST(BelorSliderView, UnparsableEntryRevertsAndPressingTheThumbChangesNothing) {
    SliderWindow w;
    QLineEdit* label = w.slider->label();
    QTest::mouseClick(label, Qt::LeftButton);
    label->selectAll();
    QTest::keyClick(label, Qt::Key_Delete);
    QTest::keyClick(label, Qt::Key_Return);
    EXPECT_EQ(label->text(), "512 MB");
    EXPECT_TRUE(w.written.isEmpty());

    // A value that is not on a step stays as it is when the thumb is only pressed, wherever on the thumb.
    w.slider->setValue(60);
    QWidget* track = w.slider->track();
    const double x = w.slider->logic().thumbOffset(60, track->width()) + 8;
    for (int grab : {-5, 0, 5}) {
        const QPoint at(int(x) + grab, track->height() / 2);
        QTest::mousePress(track, Qt::LeftButton, {}, at);
        QTest::mouseRelease(track, Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(w.slider->value(), 60);
    EXPECT_TRUE(w.written.isEmpty());
    // Dragging to the far right reaches the upper bound.
    const QPoint start(int(x), track->height() / 2);
    QTest::mousePress(track, Qt::LeftButton, {}, start);
    // The move is built by hand so that it carries the held left button and a position 50 pixels
    // past the track's right edge. sendEvent delivers it before returning, so the event can live
    // on the stack.
    QMouseEvent move(QEvent::MouseMove, QPointF(track->width() + 50, start.y()),
                     track->mapToGlobal(QPointF(track->width() + 50, start.y())), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(track, &move);
    // The release is back at the starting point, yet the value must stay at 2048: the last move
    // decides, not the release.
    QTest::mouseRelease(track, Qt::LeftButton, {}, start);
    EXPECT_EQ(w.slider->value(), 2048);
    EXPECT_EQ(label->text(), "2048 MB");
}
