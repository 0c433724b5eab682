/*
 * Turns catalog entries into picker rows and shows them in a dialog that deletes itself on close.
 * The picker widget is a direct child of the dialog, which is how appPickerOf() finds it again,
 * both for the Done handler and for callers that replace the rows later.
 */
#include "Views/Settings/Widgets/AppPickerPresenter.h"

#include "BelorDesign/Tokens/BelorColor.h"
#include "BelorDesign/Views/BelorAppPickerSheet.h"
#include "BelorDesign/Views/BelorViewSupport.h"
#include "Platform/AppIconProviding.h"
#include "Views/Settings/Widgets/PaneControls.h"

#include <QPointer>
#include <QVBoxLayout>

namespace vimo {

QList<BelorAppPickerItem> appPickerItems(const QList<AppListModel::Entry>& entries, AppIconProviding* icons) {
    QList<BelorAppPickerItem> items;
    items.reserve(entries.size());
    for (const AppListModel::Entry& e : entries)
        items.append(
            {e.app.bundleID, e.app.name, e.app.bundleID, icons ? icons->icon(e.app.bundleID) : QIcon(), e.running});
    return items;
}

QDialog* presentAppPicker(QWidget* owner, const QString& objectName, QList<BelorAppPickerItem> items,
                          QSet<QString> selection, std::function<void(const QSet<QString>&)> onDone) {
    auto* sheet = new QDialog(owner);
    sheet->setObjectName(objectName);
    sheet->setWindowTitle(QStringLiteral("Choose Apps"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setSizeGripEnabled(false);
    sheet->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dialog keeps to its layout's size hint, so it follows the picker's size and the user
    // can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The picker's callback keeps this guarded pointer instead of a raw one, so a call after the
    // dialog is gone does nothing.
    QPointer<QDialog> guard(sheet);
    auto* picker = new BelorAppPickerSheet(
        std::move(items), std::move(selection), QStringLiteral("Search apps…"),
        [guard, onDone = std::move(onDone)] {
            if (!guard)
                return;
            // The selection is copied while the picker still exists, and the dialog is accepted
            // before onDone runs, so the handler's effects come after the sheet has closed.
            const QSet<QString> chosen = appPickerOf(guard)->selection();
            guard->accept();
            if (onDone)
                onDone(chosen);
        },
        sheet);
    picker->setObjectName(objectName + QStringLiteral(".sheet"));
    layout->addWidget(picker);
    followSheetPalette(sheet, owner);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
    return sheet;
}

BelorAppPickerSheet* appPickerOf(QDialog* sheet) {
    return sheet ? sheet->findChild<BelorAppPickerSheet*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace vimo
