#include "Views/Settings/Logic/SettingsMeter.h"

#include <algorithm>
#include <cmath>

namespace vimo {

double SettingsMeter::filledWidth(double width, double fraction) {
    if (std::isnan(fraction) || fraction < 0)
        return 0;
    return width * std::min(fraction, 1.0);
}

QString SettingsMeter::valueText(double fraction) {
    // Callers pass 0...1; anything else is still read out as a number rather than overflowing.
    const double percent = std::isnan(fraction) ? 0 : std::clamp(fraction * 100, -1e12, 1e12);
    return QString::number(qint64(std::round(percent))) + QStringLiteral(" percent");
}

QString settingsKeyNoteLabel(const QString& leading, const QStringList& keys, const QString& trailing) {
    return leading + QLatin1Char(' ') + keys.join(QLatin1Char(' ')) + QLatin1Char(' ') + trailing;
}

} // namespace vimo
