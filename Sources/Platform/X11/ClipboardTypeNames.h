#pragma once

#include "Models/ClipRepresentation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The edge between the engine's clipboard type names and X11 selection targets. Pure functions over names and
// bytes, so the rules are testable without a server.
namespace vimo::x11 {

// One target the program serves while it owns the clipboard.
struct ServedTarget {
    QByteArray target;       // the atom name requestors ask for
    QByteArray propertyType; // the type the reply property carries
    QByteArray data;

    friend bool operator==(const ServedTarget&, const ServedTarget&) = default;
};

inline constexpr char kPasswordHintTarget[] = "x-kde-passwordManagerHint";
inline constexpr char kPasswordHintSecret[] = "secret";

// Conversion-protocol targets (TARGETS, TIMESTAMP, MULTIPLE, ...) that describe no content.
bool isProtocolTarget(const QByteArray& target);

// The engine types behind an owner's TARGETS, in the owner's order, each once.
QList<QString> typesForTargets(const QList<QByteArray>& targets);

// The targets to convert for `type`, best first, among those `offered`.
QList<QByteArray> targetsToRead(const QString& type, const QList<QByteArray>& offered);

// The engine's bytes for `type` from what the owner sent for `target`; absent when nothing usable is in it
// (e.g. a uri-list without a file: line).
std::optional<QByteArray> decodeRead(const QString& type, const QByteArray& target, const QByteArray& data);

// Everything to serve for one write: each representation under its X targets, then the markers (zero length,
// except the concealed marker, which becomes the password-manager hint).
QList<ServedTarget> targetsForWrite(const QList<ClipRepresentation>& representations, const QList<QString>& markers);

} // namespace vimo::x11
