#pragma once

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Views/BelorViewSupport.h"

#include <QPainter>
#include <QWidget>

namespace vimo {

// Takes a replaced part of a view out of sight and out of its parent at once, and deletes it once the event being
// delivered is over: the part may be the sender of the click that replaced it (Reveal rebuilds the preview).
inline void panelRetire(QWidget* part) {
    if (!part)
        return;
    part->hide();
    part->setParent(nullptr);
    part->deleteLater();
}

// The half-point separator line along one edge of `widget`.
inline void panelHairline(QPainter& p, const QWidget& widget, Qt::Edge edge) {
    const qreal w = widget.width();
    const qreal h = widget.height();
    const QRectF line = edge == Qt::TopEdge      ? QRectF(0, 0, w, 0.5)
                        : edge == Qt::BottomEdge ? QRectF(0, h - 0.5, w, 0.5)
                        : edge == Qt::LeftEdge   ? QRectF(0, 0, 0.5, h)
                                                 : QRectF(w - 0.5, 0, 0.5, h);
    p.fillRect(line, BelorColors::separator().resolved());
}

// A plain part of a view with the separator line along one of its edges.
class PanelEdgedWidget : public QWidget {
public:
    explicit PanelEdgedWidget(Qt::Edge edge, QWidget* parent = nullptr) : QWidget(parent), edge_(edge) {
        belorFollowAppearance(this, [] {});
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        panelHairline(p, *this, edge_);
    }

private:
    Qt::Edge edge_;
};

} // namespace vimo
