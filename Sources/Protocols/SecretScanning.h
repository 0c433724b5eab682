#pragma once

#include "Models/SecretMatch.h"

#include <QList>
#include <QString>

namespace vimo {

class SecretScanning {
public:
    virtual ~SecretScanning() = default;
    virtual QList<SecretMatch> scan(const QString& text, bool includePasswordContext) const = 0;
};

} // namespace vimo
