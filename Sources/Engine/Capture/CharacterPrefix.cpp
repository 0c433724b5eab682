/*
 * Cuts a text to a number of grapheme clusters, asking ICU's break iterator for just that many
 * boundaries, so the cost follows the count and not the text's length.
 */
#include "Engine/Capture/CharacterPrefix.h"

#include "Core/Unicode.h"

#include <memory>
#include <unicode/brkiter.h>

namespace vimo {

QString characterPrefix(const QString& text, qsizetype count) {
    if (count <= 0)
        return {};
    if (text.size() <= count) // every character is at least one unit
        return text;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it)
        return unicode::graphemePrefix(text, count);
    const icu::UnicodeString input = unicode::alias(text);
    it->setText(input);
    it->first();
    // DONE means the text ends before that many boundaries, so it is returned whole.
    const int32_t end = it->next(int32_t(count));
    return end == icu::BreakIterator::DONE ? text : text.left(end);
}

} // namespace vimo
