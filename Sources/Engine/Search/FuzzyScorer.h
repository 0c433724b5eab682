#pragma once

#include "Core/Unicode.h"

#include <QList>
#include <QString>
#include <optional>

namespace vimo {

// Subsequence matching of a search text against a title, for highlighting: the best alignment's score and the
// ranges (UTF-16) of the candidate's matched characters. Pure functions; the score orders nothing.
namespace FuzzyScorer {

struct Match {
    qint64 score = 0;
    QList<TextRange> ranges;
    friend bool operator==(const Match&, const Match&) = default;
};

std::optional<Match> score(const QString& query, const QString& candidate);

// One character (grapheme cluster) folded: ASCII letters lower-cased, anything else case- and diacritic-folded.
QString fold(QStringView character);

} // namespace FuzzyScorer
} // namespace vimo
