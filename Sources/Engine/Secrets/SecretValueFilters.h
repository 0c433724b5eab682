#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

namespace vimo {

// How random a candidate value looks: Shannon entropy over its UTF-8 bytes.
namespace ShannonEntropy {
// Bits per byte; 0 for an empty value.
double bitsPerCharacter(QStringView value);
} // namespace ShannonEntropy

// False-positive filters for values taken from assignments and headers.
namespace SecretValueFilters {

// Lowercase words that are type names, labels or defaults rather than secrets.
const QSet<QString>& commonWords();

// Template syntax ("${...}", "<...>") or a well-known stand-in word ("changeme", "example"), case-insensitively.
bool isPlaceholder(QStringView value);

// A run of nine or more ASCII lowercase letters: prose or an identifier, not a generated key.
bool isWordLike(QStringView value);

// The value, lowercased and trimmed of ",;:.)]}", is one of commonWords().
bool isCommonWord(QStringView value);

} // namespace SecretValueFilters
} // namespace vimo
