#pragma once

#include "Engine/Cleanup/RegexBudget.h"

#include <QList>
#include <QString>

namespace vimo {

// A replacement template in the usual regular-expression syntax: "$" and a group number (0 is the whole match)
// stands for that group, a backslash makes the next character literal. Expanded by hand so that a reference to a
// group the pattern does not have, or one that took no part in the match, simply reads as empty text.
class ReplacementTemplate {
public:
    ReplacementTemplate(const QString& text, int groupCount);

    void appendExpansion(QString& out, const QString& subject, const RegexMatch& match) const;

private:
    struct Segment {
        QString literal;
        int group = -1; // -1: literal text; otherwise a group number, possibly beyond the pattern's groups
    };
    QList<Segment> segments_;
};

} // namespace vimo
