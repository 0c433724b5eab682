#pragma once

#include "BelorDesign/Components/BelorSliderLogic.h"

#include <QColor>
#include <QLineEdit>
#include <QWidget>
#include <optional>

namespace vimo {

class BelorSlider;

// The editable value label: a click selects only the number, typing keeps only numbers, "." and "-" (the unit
// stays), and Return, Tab, a click outside or any loss of focus commits the snapped value.
class BelorSliderLabelField final : public QLineEdit {
    Q_OBJECT
public:
    explicit BelorSliderLabelField(BelorSlider* slider, QWidget* parent = nullptr);
    ~BelorSliderLabelField() override;
    bool isEditing() const { return editing_; }
    void showValue(double value);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void activate();
    void onTextEdited(const QString& text);
    void commitEdit();
    void setMonitor(bool on);

    BelorSlider* slider_;
    bool editing_ = false;
    bool activating_ = false;
    bool filtering_ = false;
    bool monitoring_ = false;
};

// A horizontal slider for a number in a closed range, snapped to a step, with the editable value label. The value
// is value() with valueChanged for every change the user makes; setValue from outside does not signal.
class BelorSlider final : public QWidget {
    Q_OBJECT
public:
    BelorSlider(double value, double lower, double upper, double step, const QString& suffix = {},
                int fractionDigits = 0, std::optional<QColor> tint = std::nullopt, QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    const BelorSliderLogic& logic() const { return logic_; }
    QWidget* track() const { return track_; }
    BelorSliderLabelField* label() const { return label_; }
    QColor tint() const;

signals:
    void valueChanged(double value);

private:
    friend class BelorSliderLabelField;
    friend class BelorSliderTrack;
    void userSet(double value);

    BelorSliderLogic logic_;
    double value_;
    std::optional<QColor> tint_;
    QWidget* track_;
    BelorSliderLabelField* label_;
};

} // namespace vimo
