#pragma once

#include <QWidget>

namespace vimo {

// The storage meter: a 6-high capsule across the offered width, filled from the leading edge with the accent
// colour (the palette's highlight, which the settings window sets to the product accent) by `fraction`.
class SettingsMeterBar final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsMeterBar(double fraction = 0, QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    void setFraction(double fraction);
    QSize sizeHint() const override { return {120, 6}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fraction_ = 0;
};

} // namespace vimo
