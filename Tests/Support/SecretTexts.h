#pragma once

#include "Engine/Secrets/SecretRules.h"

#include <QString>

namespace vimo::test {

// Every secret rule's keywords, in both cases and as assignments, repeated to at least `size` characters: a text on
// which every rule's expression runs from end to end. For programs that link the secrets engine.
inline QString keywordRepeats(qsizetype size) {
    QString unit;
    for (const SecretRule& r : SecretRules::all())
        for (const QString& k : r.keywords)
            unit += k + QStringLiteral("=") + k.toUpper() + QStringLiteral(" ");
    QString out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    return out;
}

} // namespace vimo::test
