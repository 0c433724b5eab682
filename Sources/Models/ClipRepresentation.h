#pragma once

#include <QByteArray>
#include <QString>

namespace vimo {

// One clipboard flavour of a clip.
struct ClipRepresentation {
    QString uti;        // the clipboard type, e.g. "public.png"
    QByteArray data;    // the bytes exactly as read or written
    qint64 priority = 0; // smaller first

    friend bool operator==(const ClipRepresentation&, const ClipRepresentation&) = default;
};

} // namespace vimo
