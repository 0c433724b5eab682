#pragma once

#include "Views/MenuBar/Logic/StatusMenu.h"

#include <QIcon>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>

namespace vimo {

// The desktop's tray as the status item sees it: an icon with a tool tip and one menu. The real one is a
// QSystemTrayIcon (SystemTrayBackend); tests drive the status item through a fake.
class StatusTrayBackend {
public:
    enum class Activation { trigger, context, doubleClick, middleClick, unknown };

    struct Handlers {
        std::function<void(Activation)> activated;
        // The menu's entries, asked for each time the menu is about to open.
        std::function<QList<StatusMenuItem>()> menuItems;
        std::function<void(StatusMenuAction)> chosen;
    };

    virtual ~StatusTrayBackend() = default;

    virtual void setHandlers(Handlers handlers) = 0;
    // Whether the desktop has a tray to put an icon into now.
    virtual bool isTrayAvailable() const = 0;
    // Puts the icon into the tray; once it is there, later icons and tool tips replace the shown ones.
    virtual void showIcon() = 0;
    virtual bool isIconShown() const = 0;
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // Where the icon is on the screen; empty when the tray does not say.
    virtual QRect geometry() const = 0;
    // The keyboard's modifiers of the click being reported: those it was made with when the tray delivers it to us,
    // else the keyboard's at this moment, never those of some earlier event.
    virtual Qt::KeyboardModifiers keyboardModifiers() const = 0;
    // Opens the menu at the pointer, unless the tray has opened it already.
    virtual void popUpMenu() = 0;
};

} // namespace vimo
