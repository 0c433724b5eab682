#pragma once

#include "Models/SecretMatch.h"

#include <QList>
#include <QString>
#include <optional>

namespace vimo {

class SecretScanning {
public:
    virtual ~SecretScanning() = default;
    // The secrets of the text's head: enough to decide whether a clip is sensitive and to mask its title.
    virtual QList<SecretMatch> scan(const QString& text, bool includePasswordContext) const = 0;
    // The secrets of the whole text, for redacting it; absent when it could not all be scanned within the
    // scanner's limits, so nothing of it may go out as if it held no secret.
    virtual std::optional<QList<SecretMatch>> scanWholeText(const QString& text, bool includePasswordContext) const = 0;
};

} // namespace vimo
