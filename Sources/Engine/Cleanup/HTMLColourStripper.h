#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

namespace vimo {

// Strips colours and fonts from HTML in one forward scan over its bytes. Only style attributes, the colour and font
// attributes of start tags and the content of style elements are rewritten; everything else is copied byte for
// byte, so a document with nothing to remove comes back identical. Monospaced elements keep their fonts.
struct HTMLColourStripper {
    static const QSet<QByteArray>& colourProperties();
    static const QSet<QByteArray>& fontProperties();
    static const QSet<QByteArray>& colourAttributes();
    static const QSet<QByteArray>& fontAttributes();
    static const QSet<QByteArray>& monospaceTags();

    QString sanitize(const QString& html, bool removeColours, bool removeFonts) const;
    QByteArray sanitizeBytes(const QByteArray& html, bool removeColours, bool removeFonts) const;
};

} // namespace vimo
