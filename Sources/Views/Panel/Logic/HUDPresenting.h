#pragma once

#include "Views/Panel/Logic/PanelNotice.h"

#include <QPoint>

namespace vimo {

// Puts one HUD notice on the screen and takes it off again. GUI thread only.
class HUDPresenting {
public:
    virtual ~HUDPresenting() = default;
    // Shows `notice` beside `pointer` (global coordinates), in place of any notice already shown.
    virtual void present(const PanelNotice& notice, QPoint pointer) = 0;
    virtual void dismiss() = 0;
};

} // namespace vimo
