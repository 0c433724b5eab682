/*
 * Maps each event to the state that follows it, without looking at the state before.
 */
#include "BelorUpdater/Backend/StateBox.h"

namespace vimo {

void StateBox::apply(const UpdaterEvent& event) {
    using Kind = UpdaterEvent::Kind;
    switch (event.kind) {
    case Kind::checkStarted:
        current = UpdaterState::checking();
        break;
    case Kind::checkFinishedNoUpdate:
        current = UpdaterState::idle();
        break;
    case Kind::downloadStarted:
        current = UpdaterState::downloading(0);
        break;
    case Kind::downloadProgress:
        current = UpdaterState::downloading(event.fraction);
        break;
    // Downloaded and due to install on quit are one state, so the second event after the first
    // changes nothing for the same version.
    case Kind::readyToInstall:
    case Kind::willInstallOnQuit:
        current = UpdaterState::readyToInstall(event.version);
        break;
    case Kind::failed:
        current = UpdaterState::failed(event.error);
        break;
    // These leave the state alone: after checkStarted, updateFound still reads as checking.
    case Kind::updateFound:
    case Kind::userSkipped:
    case Kind::userDeferred:
        break;
    }
}

} // namespace vimo
