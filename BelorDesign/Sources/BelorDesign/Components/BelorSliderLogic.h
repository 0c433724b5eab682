#pragma once

#include <QString>
#include <optional>

namespace vimo {

// The arithmetic of the slider and its editable label, free of any widget. Every function tolerates equal bounds,
// a zero or negative step and non-finite numbers: those never reach a division or a conversion to an integer.
struct BelorSliderLogic {
    double lower = 0;
    double upper = 1;
    double step = 1;
    QString suffix;
    int fractionDigits = 0;

    static constexpr double thumbDiameter = 16;
    static constexpr double minimumFill = 5;

    // A finite value inside the bounds for drawing and formatting: NaN and -inf give lower, +inf gives upper.
    double sanitized(double value) const;
    // (value - lower) / (upper - lower); 0 for equal or unusable bounds. Not clamped: a value outside the range
    // draws past the ends, as the caller asked.
    double fraction(double value) const;
    double fillWidth(double value, double trackWidth) const;
    double thumbOffset(double value, double trackWidth) const;

    // Nearest multiple of step (halves away from zero), then clamped to the bounds. Without a usable step the
    // number is only clamped; a non-finite number gives nullopt.
    std::optional<double> snapped(double number) const;
    // The value for a pointer at x while the thumb is dragged. The pointer is mapped over the thumb's own travel
    // (its centre runs from 8 to W - 8), less the offset at which the thumb was grabbed, so pressing the thumb
    // without moving lands on the value it already shows.
    std::optional<double> valueForDrag(double x, double trackWidth, double grabOffset = 0) const;

    QString formattedValue(double value) const;
    QString numericPart(const QString& text) const;
    // The typing filter: the text with everything but numbers, "." and "-" removed and the unit restored, and the
    // caret to use; nullopt when the text already passes.
    struct Filtered {
        QString text;
        int caret = 0;
        bool operator==(const Filtered&) const = default;
    };
    std::optional<Filtered> filterTyping(const QString& text, int selectionStart) const;
    // The committed value for the text typed, or nullopt when it does not parse (the old value then stays).
    std::optional<double> commit(const QString& text) const;

    static QString keepNumeric(const QString& text);
};

} // namespace vimo
