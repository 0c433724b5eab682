/*
 * Works out which screen area a window belongs in and where its top-left corner goes. A caller
 * gets an area from visibleArea and hands it to besidePointer or panelOrigin, which propose a
 * corner and pass it through clamped. That part is plain arithmetic on its arguments; only screens
 * and primaryScreen ask Qt for the real screens.
 */
#include "Views/Panel/Logic/PanelPositioner.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace vimo::PanelPositioner {

namespace {

// A screen's frame owns its left and top edges but not its right and bottom ones, so a point on the line between
// two screens side by side belongs to exactly one of them.
bool holds(const QRectF& frame, QPointF p) {
    // With frames from 0 to 1920 and from 1920 to 3840, x = 1920 lies in the second one only.
    return p.x() >= frame.left() && p.x() < frame.left() + frame.width() && p.y() >= frame.top() &&
           p.y() < frame.top() + frame.height();
}

Screen describe(const QScreen* screen) {
    return {QRectF(screen->geometry()), QRectF(screen->availableGeometry())};
}

} // namespace

QRectF visibleArea(const QList<Screen>& screens, QPointF point, const std::optional<Screen>& primary,
                   const QRectF& fallback) {
    for (const Screen& screen : screens)
        if (holds(screen.frame, point))
            return screen.available;
    return primary ? primary->available : fallback;
}

QPointF clamped(QPointF origin, QSizeF size, const QRectF& area) {
    const qreal left = area.left();
    const qreal top = area.top();
    // The inner maximum covers an area narrower than the window: 640 in 500 would put the limit at
    // left - 140, so the limit becomes left. Normally, in an area from 0 to 1440, an origin of
    // 1000 is pulled back to 800.
    const qreal x = std::min(std::max(origin.x(), left), std::max(left, left + area.width() - size.width()));
    const qreal y = std::min(std::max(origin.y(), top), std::max(top, top + area.height() - size.height()));
    return {x, y};
}

QPointF besidePointer(QSizeF size, QPointF pointer, const QRectF& visibleFrame) {
    return clamped({pointer.x() + 12, pointer.y() + 20}, size, visibleFrame);
}

QPointF panelOrigin(PanelPosition position, QSizeF size, QPointF pointer, const QRectF& area,
                    const std::optional<QRectF>& statusItemRect) {
    const qreal halfWidth = size.width() / 2;
    QPointF origin;
    switch (position) {
    case PanelPosition::cursor:
        // Only x is shifted by half the width: a pointer at x = 700 puts a 640 wide panel at 380.
        origin = {pointer.x() - halfWidth, pointer.y() + 8};
        break;
    case PanelPosition::center:
        origin = {area.center().x() - halfWidth, area.center().y() - size.height() / 2};
        break;
    case PanelPosition::menuBar:
        if (statusItemRect)
            origin = {statusItemRect->center().x() - halfWidth, statusItemRect->top() + statusItemRect->height() + 8};
        else
            origin = {area.center().x() - halfWidth, area.top() + 8};
        break;
    }
    // The cases above ignore the area's edges, so a pointer near a border would push the panel out
    // without this.
    return clamped(origin, size, area);
}

QList<Screen> screens() {
    QList<Screen> out;
    for (const QScreen* screen : QGuiApplication::screens())
        out.append(describe(screen));
    return out;
}

std::optional<Screen> primaryScreen() {
    // Qt returns null when there is no screen; the empty result lets visibleArea use its fallback.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return describe(screen);
    return std::nullopt;
}

} // namespace vimo::PanelPositioner
