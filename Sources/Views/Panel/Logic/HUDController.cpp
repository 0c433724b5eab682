#include "Views/Panel/Logic/HUDController.h"

#include <QCursor>

namespace vimo {

HUDController::HUDController(HUDPresenting& presenter, Clock& clock, double duration, std::function<QPoint()> pointer,
                             QObject* parent)
    : QObject(parent), presenter_(presenter), clock_(clock), duration_(duration), pointer_(std::move(pointer)) {
    if (!pointer_)
        pointer_ = [] { return QCursor::pos(); };
}

HUDController::~HUDController() {
    dismissTask_.cancel();
}

void HUDController::show(const PanelNotice& notice) {
    // The earlier notice's dismissal is cancelled, so it cannot take the new one away early.
    dismissTask_.cancel();
    current_ = notice;
    presenter_.present(notice, pointer_());
    dismissTask_ = clock_.schedule(duration_, this, [this] { hide(); });
}

void HUDController::hide() {
    dismissTask_.cancel();
    dismissTask_ = {};
    current_.reset();
    presenter_.dismiss();
}

} // namespace vimo
