#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace vimo {

// Colour values written as text.
namespace ColorText {

// "#RRGGBB" in upper case from "#rgb", "#rrggbb" or "rgb(r, g, b)" (any case, surrounding white space ignored);
// none for anything else.
std::optional<QString> hex(const QString& text);

} // namespace ColorText

// The opaque sRGB colour of hexadecimal text such as "#FF8000", "FF8000" or "##FF8000": leading "#"s are dropped
// and the rest is read as a 32-bit number whose low 24 bits are red, green and blue. Text that is not a
// hexadecimal number of at most 32 bits gives black.
QColor colorFromHexString(const QString& hexString);

} // namespace vimo
