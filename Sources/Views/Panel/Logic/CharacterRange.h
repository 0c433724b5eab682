#pragma once

#include <QtGlobal>

namespace vimo {

// A half-open range [lower, upper) counted in characters (grapheme clusters): the unit in which the panel's
// records describe highlights and removed spans. The engine's ranges are UTF-16 (TextRange); CharacterOffsets
// converts between the two.
struct CharacterRange {
    qsizetype lower = 0;
    qsizetype upper = 0;

    bool isEmpty() const { return upper <= lower; }
    friend bool operator==(const CharacterRange&, const CharacterRange&) = default;
};

} // namespace vimo
