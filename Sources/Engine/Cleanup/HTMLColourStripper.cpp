/*
 * Removes colour and font styling from HTML in a single forward pass, without building a document
 * tree. sanitize converts to UTF-8 and calls sanitizeBytes, which runs a Run over the bytes: scan
 * copies text up to each "<", and markup picks the handler for what follows. startTag does the
 * real work, dropping attributes and passing style values and style sheets to their own filters.
 * Run counts open monospace elements, because font attributes and inline font styles inside them
 * are kept.
 */
#include "Engine/Cleanup/HTMLColourStripper.h"

#include "Engine/Cleanup/StyleAttributeFilter.h"
#include "Engine/Cleanup/StyleSheetFilter.h"

#include <cstring>

namespace vimo {

const QSet<QByteArray>& HTMLColourStripper::colourProperties() {
    // This set and those below are never destroyed, so references to them stay valid until the
    // process ends. Entries must be lower case, as attribute and tag names are lowered before the
    // lookup.
    static const QSet<QByteArray>& s = *new QSet<QByteArray>{
        "color",       "background",  "background-color", "background-image", "-webkit-text-fill-color",
        "caret-color", "border-color"};
    return s;
}

const QSet<QByteArray>& HTMLColourStripper::fontProperties() {
    static const QSet<QByteArray>& s = *new QSet<QByteArray>{"font", "font-family", "font-size", "line-height"};
    return s;
}

const QSet<QByteArray>& HTMLColourStripper::colourAttributes() {
    static const QSet<QByteArray>& s = *new QSet<QByteArray>{"bgcolor", "color", "text", "link", "vlink", "alink"};
    return s;
}

const QSet<QByteArray>& HTMLColourStripper::fontAttributes() {
    static const QSet<QByteArray>& s = *new QSet<QByteArray>{"face", "size"};
    return s;
}

// Inside these elements the font carries meaning, so startTag leaves it alone.
const QSet<QByteArray>& HTMLColourStripper::monospaceTags() {
    static const QSet<QByteArray>& s = *new QSet<QByteArray>{"pre", "code", "kbd", "samp", "tt"};
    return s;
}

namespace {

using StyleAttributeFilter::asciiLower;
using StyleAttributeFilter::isSpace;

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The needle has to begin with "<", because the search jumps from one "<" to the next and compares
// only there. It returns the offset, or -1 if there is no match.
qsizetype findCaseless(QByteArrayView s, qsizetype from, QByteArrayView needle) {
    const qsizetype n = s.size();
    const qsizetype m = needle.size();
    for (qsizetype i = from; i + m <= n; ++i) {
        // The length stops at the last place where the needle still fits: with 9 bytes, a needle
        // of 7 and i at 0, offsets 0 to 2 are searched.
        const void* lt = std::memchr(s.data() + i, '<', size_t(n - m - i + 1));
        if (!lt)
            return -1;
        i = static_cast<const char*>(lt) - s.data();
        if (QByteArrayView(s.data() + i, m).compare(needle, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const QSet<QByteArray>& propertiesToRemove(bool colours, bool fonts) {
    static const QSet<QByteArray>& none = *new QSet<QByteArray>;
    // United once and kept, since this is asked for at each start tag.
    static const QSet<QByteArray>& both = *new QSet<QByteArray>(
        QSet<QByteArray>(HTMLColourStripper::colourProperties()).unite(HTMLColourStripper::fontProperties()));
    if (colours && fonts)
        return both;
    if (colours)
        return HTMLColourStripper::colourProperties();
    if (fonts)
        return HTMLColourStripper::fontProperties();
    return none;
}

// The scanner's state for one document.
struct Run {
    // A view only: the caller's bytes must outlive the run.
    QByteArrayView in;
    bool removeColours;
    bool removeFonts;
    // Everything before pos has been written to out or deliberately dropped.
    qsizetype pos = 0;
    QByteArray out;
    int monospaceDepth = 0;

    qsizetype size() const { return in.size(); }

    // end must not lie before pos.
    void copyTo(qsizetype end) {
        out.append(in.sliced(pos, end - pos));
        pos = end;
    }
    void copyThrough(QByteArrayView terminator) {
        // Without a terminator the rest of the document is copied, so the scan still ends.
        const qsizetype at = in.indexOf(terminator, pos);
        copyTo(at < 0 ? size() : at + terminator.size());
    }
    qsizetype nameEnd(qsizetype i) const {
        while (i < size() && !isSpace(in[i]) && in[i] != '/' && in[i] != '>')
            ++i;
        return i;
    }

    void scan() {
        out.reserve(size() + 16);
        while (pos < size()) {
            // Searching for a single byte is sound in UTF-8, where no multi-byte character
            // contains "<".
            const void* lt = std::memchr(in.data() + pos, '<', size_t(size() - pos));
            if (!lt) {
                copyTo(size());
                break;
            }
            copyTo(static_cast<const char*>(lt) - in.data());
            markup();
        }
    }

    void markup() {
        const qsizetype next = pos + 1;
        // Tested before the general "<!" case, as a comment may contain ">" and ends only at
        // "-->".
        if (in.sliced(pos).startsWith("<!--")) {
            copyThrough("-->");
        } else if (next < size() && (in[next] == '!' || in[next] == '?')) {
            copyThrough(">");
        } else if (next + 1 < size() && in[next] == '/' && isAsciiLetter(in[next + 1])) {
            closingTag();
        } else if (next < size() && isAsciiLetter(in[next])) {
            startTag();
        } else {
            // A lone "<", as in "a < b", is text. Copying one byte moves pos on, so scan cannot
            // loop here.
            copyTo(pos + 1);
        }
    }

    void closingTag() {
        const qsizetype end = nameEnd(pos + 2);
        // The check for a positive depth keeps a stray closing tag from driving the count below
        // zero, which would cancel a later opening tag.
        if (HTMLColourStripper::monospaceTags().contains(asciiLower(in.sliced(pos + 2, end - pos - 2))) &&
            monospaceDepth > 0)
            --monospaceDepth;
        copyThrough(">");
    }

    void startTag() {
        const qsizetype tagStart = pos;
        const qsizetype nameStop = nameEnd(pos + 1);
        const QByteArray name = asciiLower(in.sliced(pos + 1, nameStop - pos - 1));
        const bool isMonospaceTag = HTMLColourStripper::monospaceTags().contains(name);
        // A monospace tag protects its own attributes as well as its content. In <pre><font
        // face="x"> the depth is 1 and face stays; after </pre> it is 0 and the same tag loses
        // face.
        const bool fontsOff = removeFonts && !(monospaceDepth > 0 || isMonospaceTag);
        const QSet<QByteArray>& styleProperties = propertiesToRemove(removeColours, fontsOff);

        // The tag is collected apart from out, so that unfinished can discard it and copy the
        // source bytes instead.
        QByteArray tag;
        tag.append(in.sliced(tagStart, nameStop - tagStart));
        qsizetype i = nameStop;
        bool selfClosing = false;
        auto unfinished = [&] {
            // The document ends inside the tag: keep its bytes as they are.
            pos = tagStart;
            copyTo(size());
        };
        for (;;) {
            // gap marks the white space before an attribute. It is written or dropped together
            // with it: <td bgcolor="red" width=5> becomes <td width=5>.
            const qsizetype gap = i;
            while (i < size() && isSpace(in[i]))
                ++i;
            if (i >= size())
                return unfinished();
            if (in[i] == '>') {
                tag.append(in.sliced(gap, i + 1 - gap));
                ++i;
                break;
            }
            if (in[i] == '/' && i + 1 < size() && in[i + 1] == '>') {
                tag.append(in.sliced(gap, i + 2 - gap));
                i += 2;
                selfClosing = true;
                break;
            }
            // A slash that does not close the tag is copied and the loop goes on after it.
            if (in[i] == '/') {
                tag.append(in.sliced(gap, i + 1 - gap));
                ++i;
                continue;
            }

            const qsizetype attrStart = i;
            while (i < size() && !isSpace(in[i]) && in[i] != '=' && in[i] != '>' &&
                   !(in[i] == '/' && i + 1 < size() && in[i + 1] == '>'))
                ++i;
            if (i >= size())
                return unfinished();
            const qsizetype attrNameEnd = i;
            // Looks past white space for "=". If there is none, attrEnd stays at the end of the
            // name, and that space becomes the gap of the next attribute.
            qsizetype j = i;
            while (j < size() && isSpace(in[j]))
                ++j;
            bool hasValue = false;
            char quote = 0;
            qsizetype valueStart = 0, valueEnd = 0, attrEnd = attrNameEnd;
            if (j < size() && in[j] == '=') {
                ++j;
                while (j < size() && isSpace(in[j]))
                    ++j;
                if (j >= size())
                    return unfinished();
                hasValue = true;
                if (in[j] == '"' || in[j] == '\'') {
                    quote = in[j];
                    // A quoted value runs to the same quote character, so a ">" inside it does not
                    // end the tag.
                    const qsizetype close = in.indexOf(quote, j + 1);
                    if (close < 0)
                        return unfinished();
                    valueStart = j + 1;
                    valueEnd = close;
                    attrEnd = close + 1;
                } else {
                    valueStart = j;
                    // A slash belongs to an unquoted value: in <a href=x/> the value is "x/" and
                    // the tag does not count as self-closing.
                    while (j < size() && !isSpace(in[j]) && in[j] != '>')
                        ++j;
                    if (j >= size())
                        return unfinished();
                    valueEnd = attrEnd = j;
                }
            }
            // Set before any of the continues below, so a dropped attribute is still stepped over.
            i = attrEnd;

            const QByteArray attrName = asciiLower(in.sliced(attrStart, attrNameEnd - attrStart));
            if ((removeColours && HTMLColourStripper::colourAttributes().contains(attrName)) ||
                (fontsOff && HTMLColourStripper::fontAttributes().contains(attrName)))
                continue; // dropped with the white space before it
            if (attrName == "style" && hasValue && !styleProperties.isEmpty()) {
                const QByteArrayView value = in.sliced(valueStart, valueEnd - valueStart);
                const QByteArray filtered = StyleAttributeFilter::filter(value, styleProperties);
                // An unchanged value falls through to the plain copy and keeps its exact bytes.
                if (filtered != value) {
                    // With no declarations left, the whole attribute goes.
                    if (filtered.isEmpty())
                        continue;
                    // Ends the copied part before the opening quote, because the quote is written
                    // again below.
                    const qsizetype valueOpen = quote ? valueStart - 1 : valueStart;
                    // A value that had no quotes gets them now, as the filtered text may contain
                    // spaces. Double quotes are used unless the value contains one.
                    const char q = quote ? quote : (filtered.contains('"') ? '\'' : '"');
                    tag.append(in.sliced(gap, valueOpen - gap));
                    tag.append(q);
                    tag.append(filtered);
                    tag.append(q);
                    continue;
                }
            }
            tag.append(in.sliced(gap, attrEnd - gap));
        }

        out.append(tag);
        pos = i;
        // A self-closing tag has no content and no closing tag to lower the count again.
        if (isMonospaceTag && !selfClosing)
            ++monospaceDepth;
        if (selfClosing)
            return;
        // The content of style and script is not markup, so it is handled here in one step; a "<"
        // in it must not reach markup. The closing tag is left for the next round of scan.
        if (name == "style") {
            const qsizetype close = findCaseless(in, pos, "</style");
            const qsizetype end = close < 0 ? size() : close;
            if (removeColours || removeFonts) {
                // Gets removeFonts rather than fontsOff, so the monospace depth has no influence
                // on a sheet.
                out.append(StyleSheetFilter::filter(in.sliced(pos, end - pos), removeColours, removeFonts));
                pos = end;
            } else {
                copyTo(end);
            }
        } else if (name == "script") {
            // Script content is copied unchanged, up to its closing tag or the end of the
            // document.
            const qsizetype close = findCaseless(in, pos, "</script");
            copyTo(close < 0 ? size() : close);
        }
    }
};

} // namespace

QByteArray HTMLColourStripper::sanitizeBytes(const QByteArray& html, bool removeColours, bool removeFonts) const {
    if (!removeColours && !removeFonts)
        return html;
    Run run{html, removeColours, removeFonts, 0, {}, 0};
    run.scan();
    return run.out;
}

QString HTMLColourStripper::sanitize(const QString& html, bool removeColours, bool removeFonts) const {
    if (!removeColours && !removeFonts)
        return html;
    // The scanner works on bytes, so the text makes a round trip through UTF-8.
    const QByteArray bytes = html.toUtf8();
    const QByteArray out = sanitizeBytes(bytes, removeColours, removeFonts);
    // Nothing removed: hand back the very same text rather than a re-decoded copy.
    if (out == bytes)
        return html;
    return QString::fromUtf8(out);
}

} // namespace vimo
