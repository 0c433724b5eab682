/*
 * Interface for rewriting a text from matches found beforehand; both calls return a new string and
 * leave the input unchanged.
 */
#pragma once

#include "Models/SecretMatch.h"

#include <QList>
#include <QString>

namespace vimo {

class Redacting {
public:
    virtual ~Redacting() = default;
    virtual QString redact(const QString& text, const QList<SecretMatch>& matches) const = 0;
    virtual QString mask(const QString& text, const QList<SecretMatch>& matches) const = 0;
};

} // namespace vimo
