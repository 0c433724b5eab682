#include "Views/Panel/Logic/ColorText.h"

#include "Core/Unicode.h"

#include <QStringList>

namespace vimo {

namespace {

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// A decimal integer with an optional sign; none when the text is anything else or does not fit 64 bits.
std::optional<qint64> decimalInteger(QStringView s) {
    bool ok = false;
    const qint64 value = s.toLongLong(&ok, 10);
    // toLongLong also takes surrounding white space; a field must be only the number.
    if (!ok || s.isEmpty() || s.front().isSpace() || s.back().isSpace())
        return std::nullopt;
    return value;
}

std::optional<QString> hexDigits(QStringView digits) {
    for (QChar c : digits)
        if (hexDigitValue(c) < 0)
            return std::nullopt;
    if (digits.size() == 6)
        return QLatin1Char('#') + digits.toString().toUpper();
    if (digits.size() == 3) {
        QString out(QStringLiteral("#"));
        for (QChar c : digits)
            out += QString(2, c.toUpper());
        return out;
    }
    return std::nullopt;
}

std::optional<QString> rgbFunction(const QString& lower) {
    const QStringView inner = QStringView(lower).sliced(4, lower.size() - 5);
    QList<qint64> values;
    for (QStringView field : inner.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringView trimmed = unicode::trimmedWhitespace(field);
        if (trimmed.isEmpty())
            continue;
        // A field that is no integer (an alpha of 0.5) is passed over, not an error.
        if (const auto v = decimalInteger(trimmed))
            values.append(*v);
    }
    if (values.size() != 3)
        return std::nullopt;
    QString out(QStringLiteral("#"));
    for (qint64 v : values) {
        if (v < 0 || v > 255)
            return std::nullopt;
        out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

} // namespace

std::optional<QString> ColorText::hex(const QString& text) {
    const QString trimmed = unicode::trimmedWhitespaceAndNewlines(text);
    if (trimmed.startsWith(QLatin1Char('#')))
        return hexDigits(QStringView(trimmed).sliced(1));
    const QString lower = trimmed.toLower();
    if (lower.startsWith(QLatin1String("rgb(")) && lower.endsWith(QLatin1Char(')')) && lower.size() >= 5)
        return rgbFunction(lower);
    return std::nullopt;
}

QColor colorFromHexString(const QString& hexString) {
    qsizetype from = 0;
    while (from < hexString.size() && hexString[from] == QLatin1Char('#'))
        ++from;
    quint64 value = 0;
    for (qsizetype i = from; i < hexString.size(); ++i) {
        const int d = hexDigitValue(hexString[i]);
        value = value * 16 + quint64(qMax(d, 0));
        if (d < 0 || value > 0xFFFFFFFFull) { // not a number, or too large for 32 bits: black
            value = 0;
            break;
        }
    }
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

} // namespace vimo
