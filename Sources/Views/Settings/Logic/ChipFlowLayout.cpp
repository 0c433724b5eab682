/*
 * Computes item rectangles and their total size in one pass, carrying the current row's position
 * and height along.
 */
#include "Views/Settings/Logic/ChipFlowLayout.h"

#include <algorithm>

namespace vimo {

ChipFlowLayout::Arrangement ChipFlowLayout::arrange(int width, const QList<QSize>& itemSizes) const {
    Arrangement out;
    int x = 0, y = 0, rowHeight = 0, usedWidth = 0;
    for (const QSize& size : itemSizes) {
        // At width 100 and spacing 6, two items 50 wide would end at 106, so the second wraps.
        if (width >= 0 && x > 0 && x + size.width() > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        out.frames.append(QRect(QPoint(x, y), size));
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
        // Leaves out the gap after the last item.
        usedWidth = std::max(usedWidth, x - spacing);
    }
    out.size = itemSizes.isEmpty() ? QSize(0, 0) : QSize(usedWidth, y + rowHeight);
    return out;
}

} // namespace vimo
