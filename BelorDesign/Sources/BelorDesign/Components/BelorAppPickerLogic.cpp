/*
 * Narrows the picker's list by a typed query and computes new selections from old ones. Inputs are
 * left untouched and selections hold item ids, so an id hidden by the current filter keeps its
 * state when the visible items are selected or deselected.
 */
#include "BelorDesign/Components/BelorAppPickerLogic.h"

namespace vimo::BelorAppPickerLogic {

QList<BelorAppPickerItem> filter(const QList<BelorAppPickerItem>& items, const QString& query) {
    const QString q = query.trimmed();
    if (q.isEmpty())
        return items;
    QList<BelorAppPickerItem> out;
    for (const auto& item : items)
        if (item.name.contains(q, Qt::CaseInsensitive) || item.detail.contains(q, Qt::CaseInsensitive))
            out.append(item);
    return out;
}

QSet<QString> selectAll(const QSet<QString>& selection, const QList<BelorAppPickerItem>& visible) {
    QSet<QString> out = selection;
    for (const auto& item : visible)
        out.insert(item.id);
    return out;
}

QSet<QString> deselectAll(const QSet<QString>& selection, const QList<BelorAppPickerItem>& visible) {
    QSet<QString> out = selection;
    for (const auto& item : visible)
        out.remove(item.id);
    return out;
}

QSet<QString> toggle(const QString& id, const QSet<QString>& selection) {
    QSet<QString> out = selection;
    // QSet::remove reports whether the id was there, so a failed removal means it has to be added.
    if (!out.remove(id))
        out.insert(id);
    return out;
}

} // namespace vimo::BelorAppPickerLogic
