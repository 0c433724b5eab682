#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>

namespace vimo {

// Removes colour and font declarations from the rules of a style sheet (the content of a style element). Rules
// whose selector names a monospaced element keep their fonts; "@font-face" rules are never changed.
namespace StyleSheetFilter {

// Blocks nested deeper than this are copied unchanged: real sheets nest a few levels (media and supports
// queries), and a hostile page must not cost more than one pass.
inline constexpr int maxDepth = 32;

QByteArray filter(QByteArrayView sheet, bool removeColours, bool removeFonts);

// True when one of the selector's words (runs of ASCII letters and digits) is a monospaced element name.
bool isMonospace(QByteArrayView selector);

} // namespace StyleSheetFilter
} // namespace vimo
