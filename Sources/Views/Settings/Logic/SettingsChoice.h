#pragma once

#include <QList>
#include <QString>

namespace vimo {

// One row of a settings picker: the value it stands for and the text it shows. A row is known by its value, so a
// list of choices never repeats one.
template <typename T> struct SettingsChoice {
    T value;
    QString title;

    friend bool operator==(const SettingsChoice&, const SettingsChoice&) = default;
};

// The row of `choices` that stands for `value`; -1 when none does.
template <typename T> qsizetype choiceIndex(const QList<SettingsChoice<T>>& choices, const T& value) {
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (choices[i].value == value)
            return i;
    return -1;
}

} // namespace vimo
