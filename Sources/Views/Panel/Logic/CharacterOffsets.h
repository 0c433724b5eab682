#pragma once

#include "Core/Unicode.h"
#include "Views/Panel/Logic/CharacterRange.h"

#include <QList>
#include <QString>

namespace vimo {

// Converts the UTF-16 ranges of one text (what the fuzzy scorer and the cleaner report) into character ranges and
// back. The text's character boundaries are found once, when the converter is made.
class CharacterOffsets {
public:
    explicit CharacterOffsets(const QString& text);

    qsizetype characterCount() const { return boundaries_.size() - 1; }

    // A range that starts or ends inside a character is widened to the whole character, so a highlight or a
    // removed span never shows half of an accented letter or an emoji sequence. Offsets beyond the text are
    // clamped to it.
    CharacterRange characters(const TextRange& range) const;
    // Ranges sorted by start; those that widening makes overlap are merged, so the result stays sorted and
    // without overlaps.
    QList<CharacterRange> characters(const QList<TextRange>& ranges) const;
    TextRange utf16(const CharacterRange& range) const;

private:
    qsizetype floor(qsizetype utf16) const; // the character holding the offset
    qsizetype ceil(qsizetype utf16) const;  // characters that start before the offset

    QList<qsizetype> boundaries_; // the start of every character, then the text's length
};

} // namespace vimo
