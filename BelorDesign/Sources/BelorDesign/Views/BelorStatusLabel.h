#pragma once

#include "BelorDesign/Components/BelorTones.h"

#include <QWidget>
#include <optional>

class QLabel;

namespace vimo {

class BelorSymbolView;

// One line stating a condition with a tone-coloured symbol.
class BelorStatusLabel final : public QWidget {
    Q_OBJECT
public:
    BelorStatusLabel(const QString& text, BelorStatusTone tone, std::optional<QString> systemImage = std::nullopt,
                     QWidget* parent = nullptr);

    QString text() const;
    BelorStatusTone tone() const { return tone_; }
    QString symbolName() const;
    QColor color() const;

private:
    BelorStatusTone tone_;
    BelorSymbolView* symbol_;
    QLabel* label_;
};

// A quiet heading over a group of controls.
class BelorSectionHeader final : public QWidget {
    Q_OBJECT
public:
    BelorSectionHeader(const QString& title, std::optional<QString> icon = std::nullopt, QWidget* parent = nullptr);
};

} // namespace vimo
