/*
 * Builds the wording of the confirmation sheet on each call from the value's current kind, storing
 * no text. Only message() also looks at count.
 */
#include "Views/Settings/Logic/SettingsConfirmation.h"

namespace vimo {

QString SettingsConfirmation::id() const {
    return kind == Kind::clearHistory ? QStringLiteral("clearHistory") : QStringLiteral("resetSettings");
}

QString SettingsConfirmation::title() const {
    return kind == Kind::clearHistory ? QStringLiteral("Clear History?") : QStringLiteral("Reset All Settings?");
}

QString SettingsConfirmation::confirmTitle() const {
    return kind == Kind::clearHistory ? QStringLiteral("Clear") : QStringLiteral("Reset");
}

// Only the clear text uses count, and 1 alone takes the singular: 0 gives "This removes 0 clips",
// 1 gives "This removes 1 clip".
QString SettingsConfirmation::message() const {
    if (kind == Kind::resetSettings)
        return QStringLiteral("This resets all settings to their defaults. Your clips are kept. This can\u2019t be "
                              "undone.");
    // The plain number, without digit grouping.
    return QStringLiteral("This removes ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" clip") : QStringLiteral(" clips")) +
           QStringLiteral(". Pinned clips are kept. This can\u2019t be undone.");
}

} // namespace vimo
