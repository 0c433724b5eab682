#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace vimo {

// The text a reader shows for an HTML or RTF flavour, for a clip that offers no plain text of its own: so that what
// it says can be scanned for secrets. One forward pass each, no recursion, so hostile input costs linear time.
// Paragraph-like breaks become newlines and cells tabs, so words of separate blocks never run together.
struct RichPlainText {
    // Markup, comments and the content of script and style elements dropped; character references decoded. Bytes
    // that are not UTF-8 become replacement characters.
    static QString fromHTML(QByteArrayView html);
    // Absent when the bytes are not RTF. Control words, destinations that hold no text (font and colour tables,
    // pictures, field instructions, every "\*" group) and binary data dropped; "\'hh" read as Windows-1252 and
    // "\uN" with its fallback characters skipped.
    static std::optional<QString> fromRTF(QByteArrayView rtf);
};

} // namespace vimo
