#pragma once

#include "BelorDesign/Components/BelorSettingsSection.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace vimo {

class BelorSettingsSearchField;

// One row of the settings sidebar.
class BelorSettingsSidebarRow final : public QAbstractButton {
    Q_OBJECT
public:
    BelorSettingsSidebarRow(const BelorSettingsSection& section, QWidget* parent = nullptr);
    const BelorSettingsSection& section() const { return section_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override { return {164, 28}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BelorSettingsSection section_;
    bool selected_ = false;
};

// The body of a settings window: a searchable sidebar of sections and the selected section's pane, 700 by 550.
// The selection belongs to the caller: setSelection shows it, selectionChanged reports every row click (also a
// click on the row already selected). Searching never changes the selection.
class BelorSettingsShell final : public QWidget {
    Q_OBJECT
public:
    using Detail = std::function<QWidget*(const BelorSettingsSection&)>;

    BelorSettingsShell(QList<BelorSettingsSection> sections, const QString& selectedId, Detail detail,
                       QWidget* parent = nullptr);

    QString selection() const { return selection_; }
    void setSelection(const QString& id);
    QString searchText() const;
    void setSearchText(const QString& text);
    QList<BelorSettingsSidebarRow*> visibleRows() const;
    BelorSettingsSearchField* searchField() const { return search_; }
    QWidget* pane() const { return pane_; }

signals:
    void selectionChanged(const QString& id);

private:
    void rebuildRows();
    void showDetail();

    QList<BelorSettingsSection> sections_;
    QString selection_;
    Detail detail_;
    BelorSettingsSearchField* search_;
    QVBoxLayout* rows_;
    QList<BelorSettingsSidebarRow*> rowWidgets_;
    QLabel* header_;
    QVBoxLayout* detailColumn_;
    QWidget* pane_ = nullptr;
    QString paneFor_;
};

} // namespace vimo
