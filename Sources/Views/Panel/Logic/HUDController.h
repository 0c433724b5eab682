#pragma once

#include "Core/Clock.h"
#include "Views/Panel/Logic/HUDPresenting.h"

#include <QObject>
#include <functional>
#include <optional>

namespace vimo {

// One HUD notice at a time, beside the pointer, taken away after `duration` seconds on the clock. A newer notice
// replaces the one on screen and starts the time again. GUI thread only.
class HUDController final : public QObject {
    Q_OBJECT
public:
    static constexpr double kDuration = 1.6;

    // `pointer` is where each notice goes; the mouse position when absent.
    HUDController(HUDPresenting& presenter, Clock& clock, double duration = kDuration,
                  std::function<QPoint()> pointer = {}, QObject* parent = nullptr);
    ~HUDController() override;

    void show(const PanelNotice& notice);
    void hide();

    const std::optional<PanelNotice>& current() const { return current_; }

private:
    HUDPresenting& presenter_;
    Clock& clock_;
    double duration_;
    std::function<QPoint()> pointer_;
    TimerHandle dismissTask_;
    std::optional<PanelNotice> current_;
};

} // namespace vimo
