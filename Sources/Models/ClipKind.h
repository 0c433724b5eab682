#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vimo {

// The kind of a clip. The raw value is what the history stores in its kind column.
enum class ClipKind { text, rich, image, file, link, color };

// Lookup lists like this one are never destroyed: when the X server goes away the toolkit ends the process with
// exit(), and background work still running may read them while static objects are torn down.
inline const QList<ClipKind>& allClipKinds() {
    static const QList<ClipKind>& kinds = *new QList<ClipKind>{ClipKind::text, ClipKind::rich, ClipKind::image,
                                                               ClipKind::file, ClipKind::link, ClipKind::color};
    return kinds;
}

inline QString rawValue(ClipKind kind) {
    switch (kind) {
    case ClipKind::text:
        return QStringLiteral("text");
    case ClipKind::rich:
        return QStringLiteral("rich");
    case ClipKind::image:
        return QStringLiteral("image");
    case ClipKind::file:
        return QStringLiteral("file");
    case ClipKind::link:
        return QStringLiteral("link");
    case ClipKind::color:
        return QStringLiteral("color");
    }
    return QStringLiteral("text");
}

// Exactly the six raw values, case-sensitive.
inline std::optional<ClipKind> clipKindFromRawValue(const QString& raw) {
    for (ClipKind k : allClipKinds())
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

} // namespace vimo
