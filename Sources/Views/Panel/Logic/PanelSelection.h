#pragma once

#include "Models/ClipItem.h"

#include <QList>
#include <QSet>
#include <optional>

namespace vimo {

// The multi-row selection. It holds items, not rows, so it survives reordering and reloads while the items stay
// listed. `order` is always the listed item ids in row order.
struct PanelSelection {
    QSet<qint64> ids;
    std::optional<int> anchor; // the row where the current range began: the fixed end of a shift-extension
    QSet<qint64> base;         // `ids` when the current range or toggle began; a range is applied against it

    // Adds or removes the item at one row, and starts a new range there.
    void toggle(int index, const QList<qint64>& order);
    // Selects the range from the anchor to row `to`. Without an anchor the range starts at the cursor (or at `to`
    // when the cursor is on no row). The range flips its rows relative to `base`, so shrinking it gives back what
    // the rows it leaves were before.
    void extend(int to, int cursor, const QList<qint64>& order);
    // The selected items among `items`, in their order.
    QList<ClipItem> ordered(const QList<ClipItem>& items) const;
    bool contains(qint64 id) const { return ids.contains(id); }

    friend bool operator==(const PanelSelection&, const PanelSelection&) = default;
};

} // namespace vimo
