/*
 * Ties a tray backend to the program: clicks and menu choices come in through the handlers, while
 * the icon and tool tip go out through draw(). update() stores the state, draws it and then shows
 * the icon if a tray is there; a change of appearance only draws. draw() remembers what it last
 * handed over, so repeating a state sets no new icon.
 */
#include "Views/MenuBar/Widgets/StatusItemController.h"

#include "BelorDesign/Tokens/BelorAppearance.h"
#include "BelorDesign/Tokens/BelorColor.h"
#include "Views/MenuBar/Widgets/MenuBarLabel.h"
#include "Views/MenuBar/Widgets/SystemTrayBackend.h"

#include <QPointer>

namespace vimo {

StatusItemController::StatusItemController(std::function<void()> onClick, MenuProvider menuProvider,
                                           MenuHandler onMenuAction, std::unique_ptr<StatusTrayBackend> backend,
                                           QObject* parent)
    : QObject(parent), onClick_(std::move(onClick)), menuProvider_(std::move(menuProvider)),
      onMenuAction_(std::move(onMenuAction)), backend_(std::move(backend)) {
    if (!backend_)
        backend_ = std::make_unique<SystemTrayBackend>();
    // The handlers are kept by the backend, so they hold a guarded pointer: once it has been
    // cleared they do nothing, and the menu comes out empty.
    QPointer<StatusItemController> self(this);
    backend_->setHandlers({
        [self](StatusTrayBackend::Activation reason) {
            if (self)
                self->activated(reason);
        },
        [self] { return self && self->menuProvider_ ? self->menuProvider_() : QList<StatusMenuItem>(); },
        [self](StatusMenuAction action) {
            if (self && self->onMenuAction_)
                self->onMenuAction_(action);
        },
    });
    // The glyph follows the appearance at once, not only at the next refresh.
    connect(&BelorAppearance::shared(), &BelorAppearance::changed, this, [this] { draw(); });
    // drawnState_ is still empty at this point, so the idle picture is drawn although state_ is
    // idle already.
    update(MenuBarIconState::idle());
}

StatusItemController::~StatusItemController() = default;

void StatusItemController::update(const MenuBarIconState& state) {
    state_ = state;
    draw();
    // Follows draw(), so the backend has its picture and tool tip before the icon is first shown.
    if (!backend_->isIconShown() && backend_->isTrayAvailable())
        backend_->showIcon();
}

void StatusItemController::draw() {
    const bool dark = BelorAppearance::shared().isDark();
    if (drawnState_ == state_ && drawnDark_ == dark)
        return;
    drawnState_ = state_;
    drawnDark_ = dark;
    // The colour is fixed when the icon is made, which is why a new appearance needs a new icon
    // even for an unchanged state.
    backend_->setIcon(MenuBarLabel{state_, BelorColors::text().resolve(dark)}.icon());
    backend_->setToolTip(state_.accessibilityLabel());
}

void StatusItemController::activated(StatusTrayBackend::Activation reason) {
    using Activation = StatusTrayBackend::Activation;
    switch (reason) {
    case Activation::trigger:
    case Activation::doubleClick: // the tray's name for a second click that came quickly: a click all the same
        // Asked while the click is still being reported, since the backend's answer refers to that
        // click.
        if (backend_->keyboardModifiers() & Qt::ControlModifier)
            backend_->popUpMenu();
        else if (onClick_)
            onClick_();
        break;
    case Activation::context:
        backend_->popUpMenu();
        break;
    case Activation::middleClick:
    case Activation::unknown:
        break;
    }
}

std::optional<QRect> StatusItemController::screenRect() const {
    if (!backend_->isIconShown())
        return std::nullopt;
    const QRect rect = backend_->geometry();
    if (rect.isEmpty())
        return std::nullopt;
    return rect;
}

} // namespace vimo
