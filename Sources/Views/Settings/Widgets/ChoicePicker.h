#pragma once

#include "Views/Settings/Logic/SettingsBinding.h"
#include "Views/Settings/Logic/SettingsChoice.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;

namespace vimo {

// The titled drop-down of a settings row. It writes only when the user picks a row (QComboBox::activated):
// filling the rows and showing the stored value go through a signal blocker, since QComboBox announces every
// index change, its own included. A stored value that no row stands for shows no row.
class ChoicePickerBase : public QWidget {
    Q_OBJECT
public:
    QComboBox* comboBox() const { return combo_; }
    QLabel* titleLabel() const { return label_; }

protected:
    ChoicePickerBase(const QString& title, QWidget* parent);
    // Replaces the rows and selects `selected` (-1 for none), telling nobody.
    void showRows(const QStringList& titles, qsizetype selected);
    void showSelected(qsizetype selected);
    virtual void userPicked(qsizetype row) = 0;

private:
    QLabel* label_;
    QComboBox* combo_;
};

template <typename T> class ChoicePicker final : public ChoicePickerBase {
public:
    ChoicePicker(const QString& title, QList<SettingsChoice<T>> choices, SettingsBinding<T> selection,
                 QWidget* parent = nullptr)
        : ChoicePickerBase(title, parent), selection_(std::move(selection)) {
        setChoices(std::move(choices));
    }

    const QList<SettingsChoice<T>>& choices() const { return choices_; }

    // New rows; the stored value is shown again and nothing is written.
    void setChoices(QList<SettingsChoice<T>> choices) {
        choices_ = std::move(choices);
        QStringList titles;
        for (const SettingsChoice<T>& choice : choices_)
            titles.append(choice.title);
        showRows(titles, currentIndex());
    }

    // Shows the stored value again, after a change made elsewhere; writes nothing.
    void refresh() { showSelected(currentIndex()); }

private:
    qsizetype currentIndex() const { return selection_.get ? choiceIndex(choices_, selection_.get()) : -1; }

    void userPicked(qsizetype row) override {
        if (row < 0 || row >= choices_.size())
            return;
        if (selection_.set)
            selection_.set(choices_[row].value);
        refresh(); // the store may have kept another value
    }

    QList<SettingsChoice<T>> choices_;
    SettingsBinding<T> selection_;
};

} // namespace vimo
