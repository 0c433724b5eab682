#pragma once

#include "Platform/FocusHandoff.h"
#include "Support/EventLoop.h"
#include "ViewModelFixture.h"
#include "Views/Panel/Widgets/PanelController.h"
#include "Views/Panel/Widgets/PanelSearchField.h"
#include "Views/Panel/Widgets/PanelView.h"
#include "Views/Panel/Widgets/PanelWindow.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <memory>

namespace vimo::test {

// Takes and gives back the focus the way the window system would, on the offscreen platform: the panel is
// activated, and the return target is whatever the test sets. Records what it was asked and when.
class RecordingFocusHandoff final : public FocusHandoff {
public:
    std::optional<quintptr> activeOther; // the window "the user came from"
    std::optional<quintptr> target;
    QList<bool> panelMappedAtRemember; // whether the panel's native window was already visible then
    QList<quint32> focusTimes;
    int handBacks = 0;
    QWidget* panel = nullptr;

    void rememberReturnTarget() override {
        panelMappedAtRemember.append(panel && panel->windowHandle() && panel->windowHandle()->isVisible());
        target = activeOther;
    }
    std::optional<quintptr> returnTarget() const override { return target; }
    void takeFocus(quintptr window, quint32 eventTime) override {
        focusTimes.append(eventTime);
        if (QWidget* w = QWidget::find(WId(window)))
            w->activateWindow();
    }
    std::optional<quintptr> handBack() override {
        ++handBacks;
        return std::exchange(target, std::nullopt);
    }
};

// Another top-level window of the program, for taking the focus from the panel.
inline std::unique_ptr<QWidget> otherWindow() {
    auto w = std::make_unique<QWidget>();
    w->setWindowTitle(QStringLiteral("other"));
    w->resize(200, 100);
    w->show();
    return w;
}

// The controller over the view model's fakes, with ten items, hidden at first, and a window the user works in
// before each opening.
class PanelWindowTest : public ViewModelTest {
protected:
    std::unique_ptr<QWidget> desk = otherWindow();
    RecordingFocusHandoff focus;
    QPointF pointer{500, 400};
    bool hidesFromSharing = false;
    QList<std::pair<quintptr, bool>> hinted; // native window, and whether it was mapped already
    std::unique_ptr<PanelController> controller;

    void SetUp() override {
        fillTen();
        make();
        vm->setPanelOpen(false);
        PanelController::Environment environment;
        environment.focus = &focus;
        environment.isCompositing = [] { return false; };
        environment.floatingHints = [this](quintptr window) {
            QWidget* w = QWidget::find(WId(window));
            hinted.append({window, w && w->windowHandle() && w->windowHandle()->isVisible()});
        };
        controller = std::make_unique<PanelController>(
            *vm, settings, [] { return std::optional<QRectF>(); }, [this] { return pointer; },
            [this] { return hidesFromSharing; }, environment);
        focus.panel = controller->window();
    }
    void TearDown() override {
        controller.reset();
        QCoreApplication::processEvents();
    }

    PanelWindow* window() const { return controller->window(); }
    PanelSearchField* field() const {
        return qobject_cast<PanelSearchField*>(PanelController::searchField(controller->window()));
    }
    // Opens the panel and waits until it is the active window with its answer applied.
    void showPanel(quint32 time = 0) {
        desk->activateWindow();
        ASSERT_TRUE(spinUntil([&] { return desk->isActiveWindow(); }));
        controller->show(time);
        settle();
        ASSERT_TRUE(spinUntil([&] { return window()->isActiveWindow(); }));
    }
    // A key as the window system delivers it: to the panel's native window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window()->windowHandle(), key, modifiers);
        settle();
    }
    void typeKeys(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(window()->windowHandle(), c.toLatin1());
        settle();
    }
    // Runs what is queued for the next turns of the event loop.
    static void nextTurns() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace vimo::test
