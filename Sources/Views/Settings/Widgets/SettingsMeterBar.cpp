/*
 * Draws the storage meter and keeps its spoken value in step with its fill: both are derived from
 * the one stored fraction, through SettingsMeter.
 */
#include "Views/Settings/Widgets/SettingsMeterBar.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Views/Settings/Logic/SettingsMeter.h"

#include <QPainter>

namespace vimo {

SettingsMeterBar::SettingsMeterBar(double fraction, QWidget* parent) : QWidget(parent) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The role first: Qt keeps the accessible object it makes for the first accessibility event.
    belorSetAccessibleRole(this, QAccessible::ProgressBar);
    setAccessibleName(QStringLiteral("Storage used"));
    belorFollowAppearance(this, [this] { update(); });
    setFraction(fraction);
}

void SettingsMeterBar::setFraction(double fraction) {
    // Kept as given, with no limiting here, so fraction() returns exactly what was passed in.
    fraction_ = fraction;
    belorSetAccessibleValue(this, SettingsMeter::valueText(fraction));
    update();
}

void SettingsMeterBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    const qreal radius = track.height() / 2;
    belorFillRoundedRect(p, track, radius, BelorColors::surfaceTertiary().resolved());
    const qreal filled = SettingsMeter::filledWidth(track.width(), fraction_);
    // A fill narrower than the bar is high gets a smaller corner radius: at height 6 the radius is
    // 3, but a fill 2 wide uses 1, so its corners do not overlap. An empty fill draws nothing.
    if (filled > 0)
        belorFillRoundedRect(p, QRectF(track.left(), track.top(), filled, track.height()), std::min(radius, filled / 2),
                             palette().color(QPalette::Highlight));
}

} // namespace vimo
