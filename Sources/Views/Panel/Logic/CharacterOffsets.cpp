/*
 * Maps between UTF-16 offsets and character indices by binary search in the sorted boundary list,
 * whose last entry is the text's length. For boundaries 0, 2, 3 the range [1, 2) becomes
 * characters [0, 1): floor() rounds the start down and ceil() rounds the end up.
 */
#include "Views/Panel/Logic/CharacterOffsets.h"

#include <algorithm>

namespace vimo {

CharacterOffsets::CharacterOffsets(const QString& text) : boundaries_(unicode::graphemeBoundaries(text)) {}

qsizetype CharacterOffsets::floor(qsizetype utf16) const {
    const auto it = std::upper_bound(boundaries_.cbegin(), boundaries_.cend(), utf16);
    if (it == boundaries_.cbegin())
        return 0;
    return std::min<qsizetype>(it - boundaries_.cbegin() - 1, characterCount());
}

qsizetype CharacterOffsets::ceil(qsizetype utf16) const {
    const auto it = std::lower_bound(boundaries_.cbegin(), boundaries_.cend(), utf16);
    return std::min<qsizetype>(it - boundaries_.cbegin(), characterCount());
}

CharacterRange CharacterOffsets::characters(const TextRange& range) const {
    const qsizetype lower = floor(range.lower);
    // Without this, an empty range inside a character would widen to that whole character.
    if (range.isEmpty())
        return {lower, lower};
    return {lower, std::max(lower, ceil(range.upper))};
}

QList<CharacterRange> CharacterOffsets::characters(const QList<TextRange>& ranges) const {
    QList<CharacterRange> result;
    result.reserve(ranges.size());
    for (const TextRange& r : ranges) {
        const CharacterRange c = characters(r);
        // Ranges that merely touch stay separate; only a real overlap is merged.
        if (!result.isEmpty() && c.lower < result.last().upper)
            result.last().upper = std::max(result.last().upper, c.upper);
        else
            result.append(c);
    }
    return result;
}

TextRange CharacterOffsets::utf16(const CharacterRange& range) const {
    // Indices outside the text land on its start or its end.
    const auto at = [this](qsizetype i) { return boundaries_[std::clamp<qsizetype>(i, 0, characterCount())]; };
    return {at(range.lower), at(std::max(range.lower, range.upper))};
}

} // namespace vimo
