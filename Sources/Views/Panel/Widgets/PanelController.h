#pragma once

#include "Views/Panel/Logic/PanelIntent.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace vimo {

class FocusHandoff;
class PanelView;
class PanelViewModel;
class PanelWindow;
class SettingsReading;

// Owner of the panel window. It shows and hides the panel, places it by the panel-position setting, gives it the
// keyboard focus with the search field focused, turns key presses into the view model's intents while the panel
// is open, and hides it on the next turn of the event loop after it lost the focus (unless a menu or a dialog of
// its own took it, or a paste is being prepared). A key that arrives while the list for the text typed so far is
// still being fetched waits for that list, so that Return right after typing pastes what was searched for. The shell
// and window routing open and close the panel only through show(), hide() and isVisible(). GUI thread only.
class PanelController final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFocusAttempts = 10;

    struct Environment {
        // Moves the focus to the panel and back to the window the user came from; none: Qt's own activation, and
        // no window to give the focus back to.
        FocusHandoff* focus = nullptr;
        // See PanelWindow::Options.
        std::function<bool()> isCompositing;
        std::function<void(quintptr)> floatingHints;
    };

    // The view model and the settings must outlive the controller. `statusItemRect` gives the status item's
    // rectangle on screen, none while there is none; `mouseLocation` the pointer in global coordinates.
    PanelController(PanelViewModel& viewModel, const SettingsReading& settings,
                    std::function<std::optional<QRectF>()> statusItemRect, std::function<QPointF()> mouseLocation,
                    std::function<bool()> hidesFromScreenSharing, Environment environment, QObject* parent = nullptr);
    ~PanelController() override;

    // Opens the panel; nothing while it is visible. `eventTime` is the server time of the input event that asked
    // for it (the hotkey's press), 0 when there was none.
    void show(quint32 eventTime = 0);
    // Closes the panel; nothing while it is hidden.
    void hide();
    // The visible panel takes the focus back, with the search field focused; a hidden one stays hidden.
    void refocus();
    bool isVisible() const;
    // The panel's window has the keyboard focus, as the window system last told Qt.
    bool isKey() const;

    // Before a paste keystroke: hides the visible panel and asks for the focus back in the window the user came
    // from. Returns that window; none when the panel was hidden, or there is no such window or it has gone.
    std::optional<quintptr> handFocusBack();

    PanelWindow* window() const { return window_.get(); }
    PanelView* view() const { return view_; }
    // Where the panel's top-left corner goes now, in global coordinates.
    QPointF origin() const;
    bool hasKeyMonitor() const { return keyMonitor_; }

    // The first line edit named "panel.search" below `root`, depth first in child order; the view itself first.
    static QLineEdit* searchField(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusSearchField(int attempts);
    void takeFocus(quint32 eventTime);
    void installKeyMonitor();
    void removeKeyMonitor();
    bool handle(const QKeyEvent& event);
    void runPendingIntents();
    void windowDidResignKey();
    bool lossIsLate() const;
    bool hasSheet() const;

    PanelViewModel& viewModel_;
    const SettingsReading& settings_;
    std::function<std::optional<QRectF>()> statusItemRect_;
    std::function<QPointF()> mouseLocation_;
    std::function<bool()> hidesFromScreenSharing_;
    Environment environment_;
    PanelView* view_ = nullptr;
    std::unique_ptr<PanelWindow> window_;
    QPointer<QObject> keyMonitor_; // the window's native window while the key filter is installed on it
    bool toldScreenSharing_ = false;
    // Keys pressed while the list for the typed text was still being fetched, in order: they act on that list.
    QList<PanelIntent> pendingIntents_;
};

} // namespace vimo
