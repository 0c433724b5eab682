#pragma once

#include "BelorDesign/Components/BelorAppPickerItem.h"

#include <QList>
#include <QSet>

namespace vimo {

// Every rule of the application picker, as pure functions.
namespace BelorAppPickerLogic {
QList<BelorAppPickerItem> filter(const QList<BelorAppPickerItem>& items, const QString& query);
QSet<QString> selectAll(const QSet<QString>& selection, const QList<BelorAppPickerItem>& visible);
QSet<QString> deselectAll(const QSet<QString>& selection, const QList<BelorAppPickerItem>& visible);
QSet<QString> toggle(const QString& id, const QSet<QString>& selection);
} // namespace BelorAppPickerLogic

} // namespace vimo
