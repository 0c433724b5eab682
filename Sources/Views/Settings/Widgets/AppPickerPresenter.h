#pragma once

#include "BelorDesign/Components/BelorAppPickerItem.h"
#include "Views/Settings/Logic/AppListModel.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <functional>

namespace vimo {

class AppIconProviding;
class BelorAppPickerSheet;

// The picker rows for `entries`, in their order: the bundle id as id and detail, the entry's name and running
// flag, and the installed application's icon (none without `icons` or when the system has none).
QList<BelorAppPickerItem> appPickerItems(const QList<AppListModel::Entry>& entries, AppIconProviding* icons);

// The application picker as a window-modal sheet owned by `owner`, named `objectName`. The sheet works on its own
// copy of `selection`; only Done hands it to `onDone` (and closes the sheet); Escape or the window manager's close
// button close it and change nothing.
QDialog* presentAppPicker(QWidget* owner, const QString& objectName, QList<BelorAppPickerItem> items,
                          QSet<QString> selection, std::function<void(const QSet<QString>&)> onDone);

// The picker inside a sheet made by presentAppPicker().
BelorAppPickerSheet* appPickerOf(QDialog* sheet);

} // namespace vimo
