#pragma once

#include "Engine/Paste/ClipboardPreparationCache.h"
#include "Protocols/PasteboardAccessing.h"
#include "Protocols/Redacting.h"
#include "Protocols/SecretScanning.h"

#include <QList>
#include <QString>
#include <optional>

namespace vimo {

// Everything on the clipboard (flavours and pure marker types), to be written back later.
struct PasteboardSnapshot {
    QList<ClipRepresentation> representations; // priority = position in this list
    QList<QString> markers;

    // Types that may stand on the clipboard with no content of their own.
    static const QList<QString>& flagMarkers();

    static PasteboardSnapshot capture(PasteboardAccessing& pasteboard);
    // Writes the flavours back with the program's own marker first; nothing (absent) for an empty snapshot.
    std::optional<qint64> restore(PasteboardAccessing& pasteboard) const;

    bool isEmpty() const { return representations.isEmpty(); }
    // The clipboard was marked concealed or transient by its owner.
    bool carriesSensitiveMarker() const;
    friend bool operator==(const PasteboardSnapshot&, const PasteboardSnapshot&) = default;
};

// Whether a clipboard holds only kinds of content a cleaned text version can replace without loss.
namespace PasteboardSwapSafety {
bool isSafeToReplace(const QList<QString>& types);
}

// Builds a redacted entry on the spot for a clipboard nobody prepared, so a paste into a protected application
// never carries a secret in the clear.
class UnpreparedClipboardGuard final {
public:
    static constexpr qint64 kSizeLimit = 65536;

    UnpreparedClipboardGuard(const SecretScanning* scanner, const Redacting* redactor)
        : scanner_(scanner), redactor_(redactor) {}

    std::optional<ClipboardPreparationCache::Entry> entry(PasteboardAccessing& pasteboard, qint64 changeCount,
                                                          bool detectPasswords) const;

private:
    // A clipboard of HTML or RTF only: the text it shows is scanned, and a secret in it makes the whole clip one
    // marker.
    std::optional<ClipboardPreparationCache::Entry> richEntry(PasteboardAccessing& pasteboard,
                                                              const QList<QString>& types, qint64 changeCount,
                                                              bool detectPasswords) const;

    const SecretScanning* scanner_;
    const Redacting* redactor_;
};

} // namespace vimo
