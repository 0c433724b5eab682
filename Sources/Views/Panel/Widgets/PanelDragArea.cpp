/*
 * Turns a left press into a window move through a replaceable callback; other buttons keep
 * QWidget's handling.
 */
#include "Views/Panel/Widgets/PanelDragArea.h"

#include <QMouseEvent>
#include <QWindow>

namespace vimo {

PanelDragArea::PanelDragArea(QWidget* parent, WindowMove move) : QWidget(parent), move_(std::move(move)) {
    // An empty `move`, the default argument, would throw when called on a press.
    if (!move_)
        move_ = [](QWindow* window) { return window && window->startSystemMove(); };
    setFocusPolicy(Qt::NoFocus);
}

void PanelDragArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    move_(window()->windowHandle());
}

} // namespace vimo
