#pragma once

#include <QString>

namespace vimo {

// The first `count` characters (grapheme clusters) of a text, without walking a long text to its end.
QString characterPrefix(const QString& text, qsizetype count);

} // namespace vimo
