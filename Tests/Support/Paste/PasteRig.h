#pragma once

#include "Engine/Paste/ClipboardPreparationCache.h"
#include "Engine/Paste/PasteInterceptor.h"
#include "Engine/Paste/PasteService.h"
#include "Fakes/PasteFakes.h"

#include <QList>
#include <functional>
#include <memory>

namespace vimo::test {

// The paste engine wired as the composition root wires it: the paste service and the Ctrl+V interceptor over one
// preparation cache, around fakes for the history, preparation, frontmost application, trust, authentication,
// settings, secure input and the unprepared-clipboard guard. The clipboard, the paste keystroke and the clock are
// handed in, so the same rig runs on in-memory fakes and on the real X11 layer.
struct PasteRig {
    struct Edges {
        PasteboardAccessing& pasteboard;
        KeyEventPosting& keyPoster;
        Clock& clock; // the service's and the interceptor's timers
        PasteInterceptor::TapFactory tapFactory{};
        std::function<qint64()> vKeyCode{};
        const PastePreparing* preparer = nullptr; // the rig's SimplePreparer when absent
    };

    explicit PasteRig(Edges edges);
    PasteRig(const PasteRig&) = delete;
    PasteRig& operator=(const PasteRig&) = delete;

    // Another interceptor wired like the rig's own, on a tap of its own.
    std::unique_ptr<PasteInterceptor> makeInterceptor(PasteInterceptor::TapFactory tapFactory);

    const Edges edges;
    RepresentationStore history;
    SimplePreparer preparer;
    Frontmost frontmost;
    Trust trust;
    Authenticator auth;
    StaticSettings settings;
    ClipboardPreparationCache cache;
    SecureInput secureInput;
    TokenScanner scanner;
    MarkerRedactor redactor;

    // What the interceptor's hooks see and answer. An unset answer is the interceptor's own: no own window has the
    // keyboard, no key comes from a sharing tool, every swapped clipboard was read.
    QList<qint64> redactions;
    std::function<bool()> isOwnWindowKey;
    std::function<bool(qint64)> isRemoteKeyboardProcess;
    std::function<bool(qint64)> wasClipboardRead;

    PasteService service;
    PasteInterceptor interceptor;

private:
    PasteInterceptor::Hooks hooks();
};

} // namespace vimo::test
