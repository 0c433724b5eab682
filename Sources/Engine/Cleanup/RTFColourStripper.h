#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace vimo {

// Removes colours and, on request, fonts from RTF by rewriting its control words in one pass; everything else is
// copied byte for byte, so RTF with nothing to remove comes back identical.
//
// Colours: the character and shading colour words (foreground, background, highlight, underline, stroke and
// strike-through colours) are dropped, so the text takes the destination's colour. Fonts: every font-table entry
// is renamed to the desktop's sans-serif family, or its monospace family for fixed-pitch fonts (code stays code),
// and every font size becomes the standard size; bold and italic are separate words and stay.
struct RTFColourStripper {
    // Generic family names that every fontconfig-based reader resolves to the desktop's own fonts.
    QByteArray systemFamily = "sans-serif";
    QByteArray monospacedFamily = "monospace";
    int standardPointSize = 11;

    // Groups nested deeper than this are copied unchanged, so hostile input costs one pass and no deep stack.
    static constexpr int maxDepth = 128;

    // The desktop's own general and fixed-pitch fonts when a GUI application is running; otherwise the generic
    // families above.
    static RTFColourStripper desktop();
    // A family name as it may stand in a font table: RTF's special characters dropped, non-ASCII as \u escapes.
    static QByteArray fontTableName(const QString& family);

    // Absent when the bytes are not RTF.
    std::optional<QByteArray> sanitize(const QByteArray& rtf, bool removeColours, bool removeFonts) const;

    // Whether a font-table entry with this name (and no fixed-pitch marker) names a monospaced face.
    static bool isMonospaceName(const QByteArray& name);
    // Whether a control word (without its backslash and parameter) is one of the colour words removed.
    static bool isColourWord(QByteArrayView word);
};

} // namespace vimo
