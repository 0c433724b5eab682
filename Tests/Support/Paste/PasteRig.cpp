/*
 * Wires a paste service and an interceptor to the same set of test doubles, so a test can change
 * one and see both react.
 */
#include "Support/Paste/PasteRig.h"

namespace vimo::test {

// Members are initialised in declaration order, so edges has to be declared before the service and
// interceptor that read it. A preparer given in edges takes the place of the rig's own.
PasteRig::PasteRig(Edges wiring)
    : edges(std::move(wiring)), service(history, edges.pasteboard, edges.preparer ? *edges.preparer : preparer,
                                        frontmost, trust, edges.keyPoster, auth, settings, cache, edges.clock),
      interceptor(service, cache, edges.pasteboard, frontmost, secureInput, settings, edges.keyPoster, edges.clock,
                  UnpreparedClipboardGuard(&scanner, &redactor), edges.tapFactory, edges.vKeyCode, hooks()) {}

std::unique_ptr<PasteInterceptor> PasteRig::makeInterceptor(PasteInterceptor::TapFactory tapFactory) {
    return std::make_unique<PasteInterceptor>(
        service, cache, edges.pasteboard, frontmost, secureInput, settings, edges.keyPoster, edges.clock,
        UnpreparedClipboardGuard(&scanner, &redactor), std::move(tapFactory), edges.vKeyCode, hooks());
}

// The hooks look up the rig's callbacks on each call, so tests may set them later. Left unset, the
// first two checks answer false and wasClipboardRead true.
PasteInterceptor::Hooks PasteRig::hooks() {
    PasteInterceptor::Hooks h;
    h.onRedacted = [this](qint64 count) { redactions << count; };
    h.isOwnWindowKey = [this] { return isOwnWindowKey && isOwnWindowKey(); };
    h.isRemoteKeyboardProcess = [this](qint64 pid) { return isRemoteKeyboardProcess && isRemoteKeyboardProcess(pid); };
    h.wasClipboardRead = [this](qint64 changeCount) { return !wasClipboardRead || wasClipboardRead(changeCount); };
    return h;
}

} // namespace vimo::test
