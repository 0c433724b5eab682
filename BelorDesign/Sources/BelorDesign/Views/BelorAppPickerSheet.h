#pragma once

#include "BelorDesign/Components/BelorAppPickerItem.h"

#include <QAbstractButton>
#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace vimo {

class BelorSettingsSearchField;

// One row of the picker: check box, icon, name and detail, and a green dot while the application runs.
class BelorAppPickerRow final : public QAbstractButton {
    Q_OBJECT
public:
    BelorAppPickerRow(const BelorAppPickerItem& item, bool selected, QWidget* parent = nullptr);
    const BelorAppPickerItem& item() const { return item_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override { return {380, 44}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    BelorAppPickerItem item_;
    bool selected_;
};

// A sheet in which the user ticks applications: search, Select All / Deselect All over what the search shows, a
// running count and Done. Every click writes the selection straight through (selectionChanged); Done only reports.
class BelorAppPickerSheet final : public QWidget {
    Q_OBJECT
public:
    BelorAppPickerSheet(QList<BelorAppPickerItem> items, QSet<QString> selection, const QString& searchPlaceholder,
                        std::function<void()> onDone, QWidget* parent = nullptr);

    QSet<QString> selection() const { return selection_; }
    void setSelection(const QSet<QString>& selection);
    void setItems(QList<BelorAppPickerItem> items);
    QString query() const;
    void setQuery(const QString& query);
    QList<BelorAppPickerRow*> rows() const { return rows_; }
    QString countText() const;

signals:
    void selectionChanged(const QSet<QString>& selection);

private:
    void write(QSet<QString> selection);
    void rebuild();
    void refreshLook();

    QList<BelorAppPickerItem> items_;
    QSet<QString> selection_;
    std::function<void()> onDone_;
    BelorSettingsSearchField* search_;
    QLabel* count_;
    QVBoxLayout* list_;
    QList<BelorAppPickerRow*> rows_;
    QList<QWidget*> dividers_;
};

} // namespace vimo
