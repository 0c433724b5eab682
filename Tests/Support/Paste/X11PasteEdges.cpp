/*
 * Hands the paste rig references to this object's members and lambdas over them, so the object
 * must outlive the rig.
 */
#include "Support/Paste/X11PasteEdges.h"

#include "Platform/X11/PasteEventTap.h"

namespace vimo::test {

X11PasteEdges::X11PasteEdges(KeyEventPoster::Options posterOptions)
    : poster(resolver, ledger, realClock, std::move(posterOptions)) {}

PasteRig::Edges X11PasteEdges::rigEdges() {
    return PasteRig::Edges{
        pasteboard,
        poster,
        swapClock,
        [this]() -> std::unique_ptr<KeyEventTapping> {
            // The tap shares the poster's ledger and resolver.
            return std::make_unique<PasteEventTap>(resolver, ledger, realClock);
        },
        [this] { return qint64(resolver.keyCode()); },
    };
}

} // namespace vimo::test
