#pragma once

#include <QScrollArea>

class QPainter;
class QVBoxLayout;

namespace vimo {

// The grouped form a settings pane lays its controls out in: titled groups, each a rounded card of rows, one
// under the other in a vertical scroll area that is as wide as the pane.
class SettingsForm final : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsForm(QWidget* parent = nullptr);

    // A new group under the last one; its rows go into the returned layout.
    QVBoxLayout* addSection(const QString& title);
    // Content that stands outside any group.
    void addWidget(QWidget* widget);

    QWidget* content() const { return content_; }

private:
    QWidget* content_;
    QVBoxLayout* column_;
};

// The rounded, hairline-edged card behind a form's group (and the Updates pane's command).
void paintSettingsCard(QPainter& painter, const QRect& rect);

// A column of widgets with `spacing` between them and no margins, for the stacks inside a form's rows.
QVBoxLayout* settingsStack(int spacing);

} // namespace vimo
