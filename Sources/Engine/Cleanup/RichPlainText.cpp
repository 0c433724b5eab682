/*
 * Turns HTML or RTF bytes into plain text with one hand-written reader for each format. Both
 * readers walk the input with a single index and append to a buffer: the HTML reader collects
 * UTF-8 bytes that are decoded once at the end, the RTF reader collects UTF-16 units directly.
 * Each handler leaves the index past what it consumed, and a construct that is never closed runs
 * to the end of the input. Hidden content is skipped by a search in HTML, but in RTF by a flag
 * that each group inherits and its closing brace restores.
 */
#include "Engine/Cleanup/RichPlainText.h"

#include "Engine/Cleanup/StyleAttributeFilter.h"

#include <QByteArray>
#include <QSet>
#include <algorithm>
#include <vector>

namespace vimo {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
using StyleAttributeFilter::isSpace;

// Zero, surrogates and values above U+10FFFF cannot stand as characters of the text, so they
// become U+FFFD before encoding. "&#0;" therefore yields a replacement character and not a NUL
// byte.
void appendCodePoint(QByteArray& out, char32_t c) {
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    out += QString::fromUcs4(&c, 1).toUtf8();
}

// ---- HTML

const QSet<QByteArray>& lineBreakingTags() {
    // The set is allocated once and never destroyed, so the reference stays valid even while other
    // static objects are torn down.
    static const QSet<QByteArray>& s = *new QSet<QByteArray>{
        "address", "article", "aside", "blockquote", "br",  "dd",      "div",   "dl", "dt",     "figcaption", "figure",
        "footer",  "form",    "h1",    "h2",         "h3",  "h4",      "h5",    "h6", "header", "hr",         "li",
        "main",    "nav",     "ol",    "p",          "pre", "section", "table", "tr", "ul"};
    return s;
}

// Elements whose content a reader never shows as text.
const QSet<QByteArray>& hiddenContentTags() {
    static const QSet<QByteArray>& s = *new QSet<QByteArray>{"script", "style", "template", "title"};
    return s;
}

// Names match by exact case, and an unknown name gives no value, so its "&" stays in the text as
// written.
std::optional<char32_t> namedReference(QByteArrayView name) {
    static const struct {
        const char* name;
        char32_t c;
    } names[] = {{"amp", U'&'},         {"lt", U'<'},       {"gt", U'>'},         {"quot", U'"'},
                 {"apos", U'\''},       {"nbsp", U' '},     {"ndash", U'\u2013'}, {"mdash", U'\u2014'},
                 {"hellip", U'\u2026'}, {"copy", U'\u00a9'}};
    for (const auto& n : names)
        if (name == n.name)
            return n.c;
    return std::nullopt;
}

// Hops from one "<" to the next and compares only there, so the needle must begin with "<".
// Returns -1 when no candidate with enough bytes left matches.
qsizetype findCaseless(QByteArrayView s, qsizetype from, QByteArrayView needle) {
    for (qsizetype i = s.indexOf('<', from); i >= 0 && i + needle.size() <= s.size(); i = s.indexOf('<', i + 1))
        if (s.sliced(i, needle.size()).compare(needle, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

struct HTMLReader {
    QByteArrayView in;
    QByteArray out;
    qsizetype i = 0;

    void run() {
        out.reserve(in.size() / 2);
        // Every byte that steers the reader is ASCII, so multi-byte UTF-8 sequences pass through
        // whole. Each branch must advance the index, or the loop would not end.
        while (i < in.size()) {
            const char c = in[i];
            if (c == '<')
                markup();
            else if (c == '&')
                reference();
            else
                out += in[i++];
        }
    }

    void markup() {
        const qsizetype n = in.size();
        if (in.sliced(i).startsWith("<!--")) {
            // The search starts after the four bytes of "<!--", so its own dashes cannot serve as
            // the end of the comment.
            const qsizetype end = in.indexOf("-->", i + 4);
            i = end < 0 ? n : end + 3;
            return;
        }
        if (i + 1 < n && (in[i + 1] == '!' || in[i + 1] == '?')) {
            const qsizetype end = in.indexOf('>', i);
            i = end < 0 ? n : end + 1;
            return;
        }
        // Opening and closing tags share the path below, so a block breaks the line on both sides:
        // "<p>a</p>" gives a newline, "a" and a newline.
        const bool closing = i + 1 < n && in[i + 1] == '/';
        const qsizetype nameStart = i + (closing ? 2 : 1);
        // Only a letter can start a tag name. In "a < b" or "1 <2" just the "<" is copied here,
        // and the main loop reads on from the next byte.
        if (nameStart >= n || !isAsciiLetter(in[nameStart])) {
            out += in[i++]; // a "<" of the text
            return;
        }
        qsizetype j = nameStart;
        while (j < n && !isSpace(in[j]) && in[j] != '/' && in[j] != '>')
            ++j;
        // Lowercased because the tag sets and the comparisons below hold lowercase names.
        const QByteArray name = in.sliced(nameStart, j - nameStart).toByteArray().toLower();
        // The tag's end: the first ">" outside a quoted attribute value.
        bool selfClosing = false;
        while (j < n && in[j] != '>') {
            if (in[j] == '=') {
                ++j;
                while (j < n && isSpace(in[j]))
                    ++j;
                // A quote counts only directly after "=" and optional spaces. In title="a>b" the
                // jump past the closing quote keeps the inner ">" from ending the tag, while a
                // stray apostrophe elsewhere in the tag opens nothing.
                if (j < n && (in[j] == '"' || in[j] == '\'')) {
                    const qsizetype close = in.indexOf(in[j], j + 1);
                    j = close < 0 ? n : close + 1;
                }
                // Goes back without advancing, so an unquoted value is scanned by the outer loop
                // and a ">" right after "=" still ends the tag.
                continue;
            }
            // Overwritten at each further byte, so a slash counts only when nothing follows it
            // before the ">".
            selfClosing = in[j] == '/';
            ++j;
        }
        if (j >= n) { // the document ends inside the tag
            i = n;
            return;
        }
        i = j + 1;
        if (lineBreakingTags().contains(name))
            out += '\n';
        else if (name == "td" || name == "th")
            out += '\t';
        if (!closing && !selfClosing && hiddenContentTags().contains(name)) {
            // Stops at the closing tag rather than past it, so the main loop reads that tag as
            // ordinary markup. Without a closing tag the rest of the document is hidden.
            const qsizetype end = findCaseless(in, i, "</" + name);
            i = end < 0 ? n : end;
        }
    }

    // A character reference, or a "&" of the text when it is none.
    void reference() {
        const qsizetype n = in.size();
        qsizetype j = i + 1;
        std::optional<char32_t> c;
        if (j < n && in[j] == '#') {
            ++j;
            const bool hex = j < n && (in[j] == 'x' || in[j] == 'X');
            if (hex)
                ++j;
            const qsizetype digits = j;
            char32_t value = 0;
            // At most eight digits are read, so the value fits 32 bits: the largest are FFFFFFFF
            // in hexadecimal and 99999999 in decimal. Setting bit 0x20 folds "A" to "F" onto
            // lowercase.
            while (j < n && j - digits < 8 &&
                   (isDigit(in[j]) || (hex && ((in[j] | 0x20) >= 'a' && (in[j] | 0x20) <= 'f')))) {
                const char d = in[j];
                value = value * (hex ? 16 : 10) + char32_t(isDigit(d) ? d - '0' : (d | 0x20) - 'a' + 10);
                ++j;
            }
            if (j > digits)
                c = value;
        } else {
            // The name scan is capped at 32 characters, so a text full of "&" cannot cause long
            // repeated look-ahead.
            while (j < n && j - i <= 32 && (isAsciiLetter(in[j]) || isDigit(in[j])))
                ++j;
            // A named reference needs its ";", whereas a numeric one is accepted without: "&#65 "
            // gives "A " but "&lt " stays as it is.
            if (j < n && in[j] == ';')
                c = namedReference(in.sliced(i + 1, j - i - 1));
        }
        if (!c) {
            out += in[i++];
            return;
        }
        appendCodePoint(out, *c);
        i = j < n && in[j] == ';' ? j + 1 : j;
    }
};

// ---- RTF

// Windows-1252 for the bytes 0x80 to 0x9F; the rest of the upper half is Latin-1.
char16_t windows1252(unsigned char b) {
    // Indexed by the byte minus 0x80: 0x93 is entry 19, U+201C. Bytes without a character in this
    // code page map to U+FFFD.
    static const char16_t upper[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                       0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    return b >= 0x80 && b < 0xA0 ? upper[b - 0x80] : char16_t(b);
}

// Destinations whose content is not text of the document.
const QSet<QByteArray>& hiddenDestinations() {
    static const QSet<QByteArray>& s = *new QSet<QByteArray>{
        "colorschememapping", "colortbl",          "datastore", "fldinst", "filetbl", "fonttbl", "generator", "info",
        "latentstyles",       "listoverridetable", "listtable", "object",  "pict",    "revtbl",  "rsidtbl",   "sp",
        "stylesheet",         "themedata",         "xmlnstbl"};
    return s;
}

struct RTFReader {
    // Deeper groups share their parent's state: hostile nesting costs no memory.
    static constexpr size_t kMaxDepth = 1'024;

    // The state that "{" saves and "}" restores. A nested group starts with a copy of its
    // parent's, so everything inside a hidden destination is hidden too.
    struct Group {
        bool hidden = false;
        int fallbackLength = 1; // "\ucN": characters that stand in for each "\uN"
    };

    QByteArrayView in;
    QString out;
    std::vector<Group> stack;
    Group group;
    // Counts open groups beyond the stack limit, so that their closing braces are used up first
    // and do not pop the state of a shallower group.
    qsizetype excessDepth = 0;
    int pendingFallback = 0; // fallback characters still to skip after a "\uN"

    // One character of the document, unless it is a fallback still to skip or inside a hidden destination.
    void put(char16_t c) {
        if (pendingFallback > 0) {
            --pendingFallback;
            return;
        }
        if (!group.hidden)
            out += QChar(c);
    }

    void run() {
        const qsizetype n = in.size();
        qsizetype i = 0;
        while (i < n) {
            const char c = in[i];
            if (c == '{') {
                if (stack.size() < kMaxDepth)
                    stack.push_back(group);
                else
                    ++excessDepth;
                // Fallback characters are not sought across a brace, so a group that ends early
                // cannot swallow text after it.
                pendingFallback = 0;
                ++i;
            } else if (c == '}') {
                if (excessDepth > 0) {
                    --excessDepth;
                } else if (!stack.empty()) {
                    group = stack.back();
                    stack.pop_back();
                }
                pendingFallback = 0;
                ++i;
            } else if (c == '\\') {
                i = control(i);
            } else if (c == '\r' || c == '\n') {
                ++i; // line ends of the source are not text
            } else {
                put(windows1252(static_cast<unsigned char>(c)));
                ++i;
            }
        }
    }

    // Reads one control symbol or control word whose backslash is at `i`, applies it and returns
    // the index of the next unread byte. Characters go through put(), so fallback skipping and
    // hidden groups apply to them as to plain text.
    qsizetype control(qsizetype i) {
        const qsizetype n = in.size();
        if (i + 1 >= n)
            return n;
        const char symbol = in[i + 1];
        if (!isAsciiLetter(symbol)) {
            i += 2;
            switch (symbol) {
            case '\'': {
                // The slice is shortened at the end of the input. If two hexadecimal digits do not
                // follow, only the backslash and apostrophe are consumed and the rest is read as
                // text.
                const QByteArrayView hex = in.sliced(i, std::min<qsizetype>(2, n - i));
                bool ok = false;
                const int b = hex.size() == 2 ? hex.toByteArray().toInt(&ok, 16) : 0;
                if (ok) {
                    put(windows1252(static_cast<unsigned char>(b)));
                    i += 2;
                }
                break;
            }
            case '*':
                // Hides the rest of the current group, nested groups included, until its closing
                // brace restores the saved state.
                group.hidden = true;
                break;
            case '\\':
            case '{':
            case '}':
                put(char16_t(symbol));
                break;
            case '~':
                put(u' ');
                break;
            case '_':
                put(u'-');
                break;
            case '\r':
            case '\n':
                put(u'\n');
                break;
            default:
                break;
            }
            return i;
        }
        qsizetype j = i + 1;
        while (j < n && isAsciiLetter(in[j]) && j - i <= 32)
            ++j;
        const QByteArrayView word = in.sliced(i + 1, j - i - 1);
        const qsizetype paramStart = j;
        // A "-" belongs to the parameter only when a digit follows; otherwise it is text.
        if (j + 1 < n && in[j] == '-' && isDigit(in[j + 1]))
            ++j;
        // Eleven characters at most, sign included, always fit the 64-bit conversion below. A
        // missing parameter converts to 0.
        while (j < n && isDigit(in[j]) && j - paramStart < 11)
            ++j;
        const qint64 param = in.sliced(paramStart, j - paramStart).toLongLong();
        // One space after a control word is its delimiter and not text; a second space is kept.
        if (j < n && in[j] == ' ')
            ++j;

        // Must jump before the main loop sees the data, since braces or backslashes among raw
        // bytes would upset the group stack. The clamp keeps a negative or oversized length within
        // the input.
        if (word == "bin") // raw bytes follow, as many as the parameter says
            return j + std::clamp<qint64>(param, 0, n - j);
        if (word == "u") {
            put(char16_t(param < 0 ? param + 65'536 : param));
            pendingFallback = group.fallbackLength;
        } else if (word == "uc") {
            group.fallbackLength = int(std::clamp<qint64>(param, 0, 16));
        } else if (hiddenDestinations().contains(word.toByteArray())) {
            group.hidden = true;
        } else if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
            put(u'\n');
        } else if (word == "tab" || word == "cell") {
            put(u'\t');
        } else if (pendingFallback > 0) {
            --pendingFallback; // any other word standing in for a "\uN"
        }
        return j;
    }
};

} // namespace

// Decoding waits until the end because copied bytes and decoded references share one UTF-8 buffer.
QString RichPlainText::fromHTML(QByteArrayView html) {
    HTMLReader reader;
    reader.in = html;
    reader.run();
    return QString::fromUtf8(reader.out);
}

// White space before the opening brace is tolerated, and only the "{\rtf" prefix is checked.
// Damage further in does not make the result absent; the reader takes what it can.
std::optional<QString> RichPlainText::fromRTF(QByteArrayView rtf) {
    qsizetype lead = 0;
    while (lead < rtf.size() && isSpace(rtf[lead]))
        ++lead;
    if (!rtf.sliced(lead).startsWith("{\\rtf"))
        return std::nullopt;
    RTFReader reader;
    reader.in = rtf.sliced(lead);
    reader.run();
    return reader.out;
}

} // namespace vimo
