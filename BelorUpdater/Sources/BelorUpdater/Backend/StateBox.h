#pragma once

#include "BelorUpdater/Public/UpdaterEvent.h"
#include "BelorUpdater/Public/UpdaterState.h"

namespace vimo {

// The state of one service, moved by each event through one fixed table that looks at the event alone.
class StateBox final {
public:
    UpdaterState current;

    void apply(const UpdaterEvent& event);
};

} // namespace vimo
