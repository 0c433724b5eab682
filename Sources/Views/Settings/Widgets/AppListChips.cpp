/*
 * Connects an application list model to a row of chips and a picker dialog. Removing a chip or
 * finishing the picker changes the model, and the chips are then redrawn from the model's changed
 * signal rather than by those handlers. Showing the widget loads the catalog, whose own signal
 * refills a picker that is still open.
 */
#include "Views/Settings/Widgets/AppListChips.h"

#include "BelorDesign/Views/BelorAppPickerSheet.h"
#include "Platform/AppIconProviding.h"
#include "Views/Settings/Widgets/AppChipsView.h"
#include "Views/Settings/Widgets/AppPickerPresenter.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace vimo {

AppListChips::AppListChips(AppListModel& model, const QString& identifier, AppIconProviding* icons, QWidget* parent)
    : QWidget(parent), model_(model), identifier_(identifier), icons_(icons),
      chips_(new AppChipsView(identifier, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chips_);
    // Set before the refresh() below, because the chips read this function while they are being
    // made.
    if (icons_)
        chips_->iconFor = [icons = icons_](const QString& id) { return icons->icon(id); };
    chips_->onRemove = [this](const QString& id) { model_.remove(id); };
    chips_->onAdd = [this] { openPicker(); };
    connect(&model_, &AppListModel::changed, this, &AppListChips::refresh);
    connect(&model_, &AppListModel::catalogChanged, this, [this] {
        // picker_ turns null once the closed sheet is deleted, so a late catalog finds no picker
        // and is skipped.
        if (BelorAppPickerSheet* sheet = appPickerOf(picker_))
            sheet->setItems(appPickerItems(model_.pickerEntries(), icons_));
    });
    refresh();
}

void AppListChips::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        model_.loadCatalog();
}

void AppListChips::refresh() {
    chips_->setApps(model_.visibleApps());
}

void AppListChips::openPicker() {
    if (picker_)
        picker_->close();
    picker_ =
        presentAppPicker(this, identifier_ + QStringLiteral(".picker"), appPickerItems(model_.pickerEntries(), icons_),
                         model_.selection(), [this](const QSet<QString>& chosen) { model_.apply(chosen); });
}

} // namespace vimo
