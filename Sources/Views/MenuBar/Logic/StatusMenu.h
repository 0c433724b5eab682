#pragma once

#include "Models/CaptureStatus.h"

#include <QList>
#include <QString>

namespace vimo {

// What a status-menu entry asks the application to do.
enum class StatusMenuAction { openPanel, togglePause, openSettings, quit };

// One entry of the status menu: a titled action or a separator. The menu defines no key equivalents: a tray menu
// is opened with the pointer, and its keys would only shadow the application's own.
struct StatusMenuItem {
    enum class Kind { action, separator };
    Kind kind = Kind::separator;
    QString title;
    StatusMenuAction action = StatusMenuAction::openPanel;

    static StatusMenuItem item(const QString& title, StatusMenuAction action) { return {Kind::action, title, action}; }
    static StatusMenuItem separator() { return {}; }

    friend bool operator==(const StatusMenuItem&, const StatusMenuItem&) = default;
};

// The status menu for the current capture status, built afresh each time it opens.
QList<StatusMenuItem> makeStatusMenu(CaptureStatus capture);

} // namespace vimo
