#include "Views/Panel/Widgets/PanelWindow.h"

#include "BelorDesign/Utilities/BelorDockVisibility.h"

#include <QCloseEvent>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vimo {

PanelWindow::PanelWindow(QWidget* contentView, Options options)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), options_(std::move(options)),
      content_(contentView) {
    setObjectName(QStringLiteral("panel.window"));
    setWindowTitle(QStringLiteral("Vimo clips"));
    setAccessibleName(QStringLiteral("Vimo clips"));
    setFixedSize(kSize);
    // Translucency has to be chosen before the native window exists; a compositing manager that goes away later
    // leaves the corners to the shape mask of the next showing.
    translucent_ = options_.isCompositing && options_.isCompositing();
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    BelorDockVisibility::keepOutOfTaskbar(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
}

PanelWindow::~PanelWindow() = default;

bool PanelWindow::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowDeactivate && onResignKey)
        onResignKey();
    return handled;
}

void PanelWindow::showEvent(QShowEvent* event) {
    // Before the window is mapped: window managers drop a window's states when it is unmapped.
    if (options_.floatingHints && testAttribute(Qt::WA_WState_Created))
        options_.floatingHints(quintptr(winId()));
    if (translucent_ && options_.isCompositing && options_.isCompositing()) {
        clearMask();
    } else {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(kSize)), kCornerRadius, kCornerRadius);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    QWidget::showEvent(event);
}

void PanelWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (onCloseRequest)
        onCloseRequest();
}

} // namespace vimo
