#pragma once

#include "Views/MenuBar/Widgets/StatusTrayBackend.h"

#include <QList>

namespace vimo::test {

// A tray the test drives: it reports clicks and menu choices as the desktop would and records what the status item
// shows. The tray is there unless `available` is cleared; the keyboard's modifiers are what `modifiers` says.
class FakeStatusTray final : public StatusTrayBackend {
public:
    bool available = true;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QRect rect;

    bool shown = false;
    QIcon icon;
    QString toolTip;
    int iconsSet = 0;
    int menuOpenings = 0;
    QList<StatusMenuItem> openedMenu; // the entries of the last opening

    void setHandlers(Handlers h) override { handlers = std::move(h); }
    bool isTrayAvailable() const override { return available; }
    void showIcon() override { shown = true; }
    bool isIconShown() const override { return shown; }
    void setIcon(const QIcon& i) override {
        icon = i;
        ++iconsSet;
    }
    void setToolTip(const QString& text) override { toolTip = text; }
    QRect geometry() const override { return rect; }
    Qt::KeyboardModifiers keyboardModifiers() const override { return modifiers; }
    void popUpMenu() override {
        ++menuOpenings;
        openedMenu = handlers.menuItems ? handlers.menuItems() : QList<StatusMenuItem>();
    }

    void click(Activation reason) {
        if (handlers.activated)
            handlers.activated(reason);
    }
    void choose(StatusMenuAction action) {
        if (handlers.chosen)
            handlers.chosen(action);
    }

    Handlers handlers;
};

} // namespace vimo::test
