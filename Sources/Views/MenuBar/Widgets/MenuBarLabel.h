#pragma once

#include "Views/MenuBar/Logic/MenuBarIconState.h"

#include <QColor>
#include <QIcon>
#include <QImage>

class QPainter;

namespace vimo {

// The tray icon's picture: the product glyph with the state's accessory. Tray slots are square, so the accessory
// sits in the glyph's empty lower-left corner (the pause bars, the warning dot) or on a bar across its foot (the
// stack's progress) instead of beside it.
struct MenuBarLabel {
    static constexpr qreal kGlyphStroke = 1.7;
    static constexpr qreal kCapturePausedOpacity = 0.5;

    MenuBarIconState state;
    QColor foreground; // the tray's text colour in the current appearance

    // The picture in a square of `side` device pixels, marked with `devicePixelRatio`.
    QImage image(int side, qreal devicePixelRatio = 1.0) const;
    // Draws the picture centred in `target`, at the painter's resolution.
    void paint(QPainter& painter, const QRectF& target) const;
    // An icon that draws itself afresh at whatever size the tray asks for.
    QIcon icon() const;
};

} // namespace vimo
