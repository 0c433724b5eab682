#pragma once

#include "Views/Settings/Logic/AppListModel.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

namespace vimo {

class AppChipsView;
class AppIconProviding;

// One application list of a pane as chips: the visible entries of the stored list, each removable at once, and
// the add chip, which opens the picker over the installed applications with the visible entries ticked. Done
// applies the picker's selection; nothing else writes. Each showing reads the catalog again; a catalog that lands
// while the picker is open replaces its rows, keeping what the user ticked.
class AppListChips final : public QWidget {
    Q_OBJECT
public:
    // `identifier` prefixes the object names (see AppChipsView); the picker sheet is identifier + ".picker".
    AppListChips(AppListModel& model, const QString& identifier, AppIconProviding* icons, QWidget* parent = nullptr);

    AppChipsView* chips() const { return chips_; }
    QDialog* picker() const { return picker_; }
    void openPicker();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AppListModel& model_;
    QString identifier_;
    AppIconProviding* icons_;
    AppChipsView* chips_;
    QPointer<QDialog> picker_;
};

} // namespace vimo
