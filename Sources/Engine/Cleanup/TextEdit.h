#pragma once

#include "Core/Unicode.h"

#include <QString>

namespace vimo {

// One change to a text: the UTF-16 range it replaces (in the text the edit was computed for) and what goes there.
struct TextEdit {
    TextRange range;
    QString replacement;

    static TextEdit removal(qsizetype location, qsizetype length) { return {{location, location + length}, {}}; }

    friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

} // namespace vimo
