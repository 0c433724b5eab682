#include "Views/MenuBar/Logic/StatusMenu.h"

namespace vimo {

QList<StatusMenuItem> makeStatusMenu(CaptureStatus capture) {
    // Only the user's own pause is resumed here; capture stopped by a failed store offers to pause.
    const QString pause =
        capture == CaptureStatus::pausedUser ? QStringLiteral("Resume Capture") : QStringLiteral("Pause Capture");
    return {
        StatusMenuItem::item(QStringLiteral("Open Vimo"), StatusMenuAction::openPanel),
        StatusMenuItem::item(pause, StatusMenuAction::togglePause),
        StatusMenuItem::separator(),
        StatusMenuItem::item(QStringLiteral("Settings\u2026"), StatusMenuAction::openSettings),
        StatusMenuItem::separator(),
        StatusMenuItem::item(QStringLiteral("Quit Vimo"), StatusMenuAction::quit),
    };
}

} // namespace vimo
