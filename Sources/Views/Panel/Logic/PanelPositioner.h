#pragma once

#include "Models/SettingsEnums.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace vimo {

// Where the panel and the HUD card go. Global coordinates with y growing downwards, as Qt has them; every result is
// a window's top-left corner.
namespace PanelPositioner {

struct Screen {
    QRectF frame;     // the whole screen
    QRectF available; // without panels, docks and trays
};

inline constexpr QSizeF kPanelSize{640, 440};
// Used when there is no screen at all.
inline constexpr QRectF kFallbackArea{0, 0, 1440, 900};

// The available area of the first screen whose frame holds `point`, else that of `primary`, else `fallback`.
QRectF visibleArea(const QList<Screen>& screens, QPointF point, const std::optional<Screen>& primary,
                   const QRectF& fallback);

// Moves a window of `size` at `origin` into `area`. In an area narrower or lower than the window, its left or top
// edge sits on the area's, so the search field and the card's title stay on screen.
QPointF clamped(QPointF origin, QSizeF size, const QRectF& area);

// The HUD card: its top-left corner 12 right of and 20 below the pointer, kept inside the area.
QPointF besidePointer(QSizeF size, QPointF pointer, const QRectF& visibleFrame);

// The panel by the panel-position setting: centred on the pointer with its top 8 below it; centred in the area; or
// centred 8 below the status item (below the area's top while there is none). Kept inside the area.
QPointF panelOrigin(PanelPosition position, QSizeF size, QPointF pointer, const QRectF& area,
                    const std::optional<QRectF>& statusItemRect);

// The screens as the window system reports them, in its order, and its primary screen.
QList<Screen> screens();
std::optional<Screen> primaryScreen();

} // namespace PanelPositioner

} // namespace vimo
