#pragma once

#include "Engine/Cleanup/TextEdit.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace vimo {

// Removes click-tracking query items (campaign tags, advertising click identifiers and the like) from the web
// links in a text, keeping the rest of each link. Only ever removes characters.
struct TrackingParameterStripper {
    static const icu::RegexPattern& urlPattern();
    static const QSet<QString>& trackingNames();

    // Removals, in text order, with ranges in the UTF-16 code units of `text`.
    QList<TextEdit> edits(const QString& text) const;

    // The link's length once a closing parenthesis it does not open and trailing punctuation are cut off.
    static qsizetype trimmedLength(QStringView link);
    // The lowercased host, without user information or port; empty when the link has no "://".
    static QString host(QStringView link);
    static bool isTracking(QStringView item, const QString& host);
    // Removals within one link, relative to its start.
    static QList<TextEdit> urlEdits(QStringView link);
};

} // namespace vimo
