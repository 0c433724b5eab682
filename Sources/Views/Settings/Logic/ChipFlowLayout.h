#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace vimo {

// Places items left to right in rows, top-aligned, wrapping before an item that would pass the width. An item wider
// than the width on an empty row stays there at full size.
struct ChipFlowLayout {
    struct Arrangement {
        QSize size;          // the width actually used, not the width given
        QList<QRect> frames; // one per item, in order
        friend bool operator==(const Arrangement&, const Arrangement&) = default;
    };

    int spacing = 6;

    // A negative width means no limit: everything goes on one row.
    Arrangement arrange(int width, const QList<QSize>& itemSizes) const;
};

} // namespace vimo
