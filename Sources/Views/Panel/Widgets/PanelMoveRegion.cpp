/*
 * Left presses are handed to the window system as a window move through QWindow::startSystemMove;
 * a press that starts no move falls back to QWidget's handling, which ignores it.
 */
#include "Views/Panel/Widgets/PanelMoveRegion.h"

#include <QMouseEvent>
#include <QWindow>

namespace vimo {

PanelMoveRegion::PanelMoveRegion(QWidget* parent) : QWidget(parent) {}

bool PanelMoveRegion::moveWindow(QWidget* widget) {
    QWindow* window = widget ? widget->window()->windowHandle() : nullptr;
    return window && window->startSystemMove();
}

void PanelMoveRegion::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && moveWindow(this))
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

} // namespace vimo
