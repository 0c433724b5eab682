#pragma once

#include <QLabel>

namespace vimo {

// A label that never reads its text as markup: names and samples come from outside the program.
inline QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace vimo
