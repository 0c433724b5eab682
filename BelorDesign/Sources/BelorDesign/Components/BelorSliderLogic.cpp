/*
 * Converts between a slider's value, its track geometry and its text field. Drags and committed
 * text both end in snapped(), which applies the step and the bounds, while drawing and formatting
 * go through sanitized(). Input that yields no number comes back as nullopt, and NaN or infinite
 * bounds, widths and values are caught before they reach the results.
 */
#include "BelorDesign/Components/BelorSliderLogic.h"

#include <algorithm>
#include <cmath>

namespace vimo {

namespace {
bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85) ||
           c == QChar(0x0b) || c == QChar(0x0c);
}

// Line breaks count as white space to QChar but are kept here, so trimming stops at them.
QString trimSpaces(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).isSpace() && !isLineBreak(s.at(b)))
        ++b;
    while (e > b && s.at(e - 1).isSpace() && !isLineBreak(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

bool boundsUsable(double lower, double upper) {
    return std::isfinite(lower) && std::isfinite(upper) && upper > lower;
}
} // namespace

// Replaces only NaN and the infinities. A finite value passes unchanged even outside the bounds:
// with bounds 0 and 10, 12 stays 12.
double BelorSliderLogic::sanitized(double value) const {
    const double lo = std::isfinite(lower) ? lower : 0.0;
    const double hi = std::isfinite(upper) ? std::max(upper, lo) : lo;
    if (std::isnan(value) || value == -INFINITY)
        return lo;
    if (value == INFINITY)
        return hi;
    return value;
}

double BelorSliderLogic::fraction(double value) const {
    if (!boundsUsable(lower, upper))
        return 0.0;
    return (sanitized(value) - lower) / (upper - lower);
}

double BelorSliderLogic::fillWidth(double value, double trackWidth) const {
    const double w = std::isfinite(trackWidth) ? std::max(0.0, trackWidth) : 0.0;
    // The minimum applies even at fraction 0 or on a track without width.
    return std::max(minimumFill, w * fraction(value));
}

double BelorSliderLogic::thumbOffset(double value, double trackWidth) const {
    const double w = std::isfinite(trackWidth) ? std::max(0.0, trackWidth) : 0.0;
    // The thumb's own width is taken off, so at fraction 1 its right edge meets the end of the
    // track.
    return fraction(value) * std::max(0.0, w - thumbDiameter);
}

// Steps are counted from zero, not from the lower bound, and the clamp comes last, so a bound can
// be returned that is no multiple of the step: with bounds 1 to 10 and step 4, 9.5 gives 8 but
// 10.5 rounds to 12 and is cut to 10.
std::optional<double> BelorSliderLogic::snapped(double number) const {
    if (!std::isfinite(number))
        return std::nullopt;
    double v = number;
    if (std::isfinite(step) && step > 0) {
        const double k = std::round(number / step); // halves away from zero
        const double s = k * step;
        // A tiny step can overflow the quotient to infinity; the unrounded number is kept then.
        if (std::isfinite(s))
            v = s;
    }
    if (std::isfinite(lower))
        v = std::max(v, lower);
    if (std::isfinite(upper))
        v = std::min(v, upper);
    return v;
}

std::optional<double> BelorSliderLogic::valueForDrag(double x, double trackWidth, double grabOffset) const {
    if (!std::isfinite(x) || !std::isfinite(trackWidth) || !std::isfinite(grabOffset) || !boundsUsable(lower, upper))
        return std::nullopt;
    const double travel = trackWidth - thumbDiameter;
    // With a thumb 10 wide, a track of 110 and no grab offset, x = 55 gives (55 - 5) / 100 = 0.5,
    // the middle of the range. A track no wider than the thumb has no travel and gives the lower
    // end.
    double r = travel > 0 ? (x - grabOffset - thumbDiameter / 2) / travel : 0.0;
    r = std::clamp(r, 0.0, 1.0);
    return snapped(lower + r * (upper - lower));
}

QString BelorSliderLogic::formattedValue(double value) const {
    const double v = sanitized(value);
    QString text;
    if (fractionDigits <= 0) {
        // Truncation toward zero without an integer conversion, which would be undefined past 2^63.
        text = QString::number(std::trunc(v), 'f', 0);
        // Truncating -0.4 leaves a negative zero, which would print with its sign.
        if (text == QLatin1String("-0"))
            text = QStringLiteral("0");
    } else {
        text = QString::asprintf("%.*f", std::min(fractionDigits, 17), v);
    }
    if (!suffix.isEmpty())
        text += QLatin1Char(' ') + suffix;
    return text;
}

QString BelorSliderLogic::keepNumeric(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.isNumber() || c == u'.' || c == u'-')
            out += c;
    return out;
}

// Text ending in the suffix loses just that, other text loses every non-numeric character: with
// suffix "px", "12x" becomes "12", but "12x px" becomes "12x", which commit refuses.
QString BelorSliderLogic::numericPart(const QString& text) const {
    const QString trimmed = trimSpaces(text);
    if (!suffix.isEmpty() && trimmed.endsWith(suffix))
        return trimSpaces(trimmed.left(trimmed.size() - suffix.size()));
    return keepNumeric(trimmed);
}

// Returns nullopt when nothing has to be replaced. With suffix "px" and the cursor at 3, "1a2 px"
// becomes "12 px" and the cursor moves to 2, since it is kept in front of the unit.
std::optional<BelorSliderLogic::Filtered> BelorSliderLogic::filterTyping(const QString& text,
                                                                         int selectionStart) const {
    const QString unit = suffix.isEmpty() ? QString() : QLatin1Char(' ') + suffix;
    QString body = text;
    if (!unit.isEmpty() && body.endsWith(unit))
        body.chop(unit.size());
    const QString kept = keepNumeric(body);
    if (kept == body)
        return std::nullopt;
    return Filtered{kept + unit, int(std::min<qsizetype>(std::max(0, selectionStart), kept.size()))};
}

std::optional<double> BelorSliderLogic::commit(const QString& text) const {
    bool ok = false;
    const double n = numericPart(text).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return snapped(n);
}

} // namespace vimo
