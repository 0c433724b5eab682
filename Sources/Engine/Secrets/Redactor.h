#pragma once

#include "Protocols/Redacting.h"

#include <QStringView>

namespace vimo {

// Replaces the secrets of a text by "[REDACTED:<kind>]" (for pasting) or by a bullet mask that keeps at most a
// short type prefix and the last four characters (for list titles). Matches must come from the same text.
class Redactor final : public Redacting {
public:
    static constexpr int kMaskBulletCount = 8;

    QString redact(const QString& text, const QList<SecretMatch>& matches) const override;
    QString mask(const QString& text, const QList<SecretMatch>& matches) const override;

    // The mask of one secret value, counted in characters (grapheme clusters).
    static QString mask(QStringView value);
    static QString marker(const QString& kind);
};

} // namespace vimo
