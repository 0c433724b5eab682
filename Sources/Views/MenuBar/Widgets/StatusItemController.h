#pragma once

#include "Views/MenuBar/Logic/MenuBarIconState.h"
#include "Views/MenuBar/Widgets/StatusTrayBackend.h"

#include <QObject>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>

namespace vimo {

// The program's icon in the desktop's tray. A plain click toggles the panel; a right click, or a click with Ctrl
// held, opens the status menu. The icon shows the glyph with one accessory for the state it is given and the
// state's label as tool tip. Without a tray there is no icon; one appearing later gets it at the next update().
// GUI thread only.
class StatusItemController final : public QObject {
    Q_OBJECT
public:
    using MenuProvider = std::function<QList<StatusMenuItem>()>;
    using MenuHandler = std::function<void(StatusMenuAction)>;

    // The system tray when `backend` is absent.
    StatusItemController(std::function<void()> onClick, MenuProvider menuProvider, MenuHandler onMenuAction,
                         std::unique_ptr<StatusTrayBackend> backend = nullptr, QObject* parent = nullptr);
    ~StatusItemController() override;

    // Shows `state` (the picture is drawn again only when it or the appearance changed), and puts the icon into a
    // tray that has appeared since the last call.
    void update(const MenuBarIconState& state);
    const MenuBarIconState& state() const { return state_; }

    // The icon's rectangle on the screen; none without an icon or when the tray does not tell where it is.
    std::optional<QRect> screenRect() const;

    StatusTrayBackend& backend() const { return *backend_; }

private:
    void activated(StatusTrayBackend::Activation reason);
    void draw();

    std::function<void()> onClick_;
    MenuProvider menuProvider_;
    MenuHandler onMenuAction_;
    std::unique_ptr<StatusTrayBackend> backend_;
    MenuBarIconState state_;
    std::optional<MenuBarIconState> drawnState_;
    bool drawnDark_ = false;
};

} // namespace vimo
