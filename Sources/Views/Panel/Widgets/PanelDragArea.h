#pragma once

#include <QWidget>
#include <functional>

class QWindow;

namespace vimo {

// An invisible region that moves the panel window: a mouse-down on it, or on a child that leaves the press
// unhandled, hands the drag to the window manager, and the window follows the pointer until the button is let
// go. It can lie behind other views (as their parent) or over them (as a transparent sibling on top).
class PanelDragArea final : public QWidget {
    Q_OBJECT
public:
    // Starts the window manager's move of a window; false when it could not. QWindow::startSystemMove by default.
    using WindowMove = std::function<bool(QWindow*)>;

    explicit PanelDragArea(QWidget* parent = nullptr, WindowMove move = {});

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    WindowMove move_;
};

} // namespace vimo
