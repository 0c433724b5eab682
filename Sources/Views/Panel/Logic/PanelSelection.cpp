/*
 * Applies toggles and shift-ranges to a set of item ids, translating row numbers through `order`.
 * A toggle saves the previous set as `base` and its row as the anchor; each extension is then
 * worked out afresh from `base`, not from the last result.
 */
#include "Views/Panel/Logic/PanelSelection.h"

#include <algorithm>

namespace vimo {

namespace {
bool isRow(int index, const QList<qint64>& order) {
    return index >= 0 && index < order.size();
}
} // namespace

void PanelSelection::toggle(int index, const QList<qint64>& order) {
    if (!isRow(index, order))
        return;
    base = ids;
    anchor = index;
    const qint64 id = order[index];
    if (!ids.remove(id))
        ids.insert(id);
}

void PanelSelection::extend(int to, int cursor, const QList<qint64>& order) {
    if (!isRow(to, order))
        return;
    if (!anchor) {
        anchor = isRow(cursor, order) ? cursor : to;
        base = ids;
    }
    // An anchor kept from before a reload may lie beyond a shorter list.
    const int from = std::clamp(*anchor, 0, int(order.size()) - 1);
    // With rows A, B, C, base {B} and the anchor on A, extending to C gives {A, C}; going back to
    // B gives {A}.
    QSet<qint64> next = base;
    for (int i = std::min(from, to); i <= std::max(from, to); ++i)
        if (!next.remove(order[i]))
            next.insert(order[i]);
    ids = next;
}

QList<ClipItem> PanelSelection::ordered(const QList<ClipItem>& items) const {
    QList<ClipItem> result;
    for (const ClipItem& item : items)
        if (ids.contains(item.id))
            result.append(item);
    return result;
}

} // namespace vimo
