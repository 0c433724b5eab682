#include "Engine/Cleanup/RTFColourStripper.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <vector>

namespace vimo {

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

enum class Kind { normal, fontTable, fontEntry };

struct Frame {
    Kind kind = Kind::normal;
    bool sawWord = false; // the group's first control word decides whether it is the font table
    bool inEntry = false; // a font entry has started (its "\f" word was seen) and its name is pending
    bool fixedPitch = false;
    QByteArray pendingName; // the entry's name as written, held back until its ";"
    QByteArray nameText;    // its plain characters, for recognising monospaced faces
    qsizetype nameAt = -1;  // where in the output the name belongs
    bool nameAtBareWord = false;
};

struct Scanner {
    const RTFColourStripper& config;
    QByteArrayView in;
    bool removeColours;
    bool removeFonts;
    QByteArray out;
    bool changed = false;
    bool bareWord = false;       // the output ends in a control word with no delimiter after it
    bool bareWordHyphen = false; // ... or in such a word and a "-" of text, which a digit would turn into its number
    std::vector<Frame> frames;

    Scanner(const RTFColourStripper& c, QByteArrayView input, bool colours, bool fonts)
        : config(c), in(input), removeColours(colours), removeFonts(fonts) {}

    void put(QByteArrayView bytes, bool endsInBareWord) {
        out.append(bytes);
        bareWord = endsInBareWord;
        bareWordHyphen = false;
    }
    void putText(QByteArrayView text) {
        if (text.isEmpty())
            return;
        if (bareWord && (isLetter(text[0]) || isDigit(text[0]) || text[0] == '-' || text[0] == ' '))
            out.append(' '); // keep a preceding control word from running into the text
        put(text, false);
    }
    Frame* entryFrame() {
        if (!removeFonts || frames.empty())
            return nullptr;
        Frame& f = frames.back();
        return (f.kind == Kind::fontTable || f.kind == Kind::fontEntry) && f.inEntry ? &f : nullptr;
    }
    void holdName(Frame& f, QByteArrayView bytes, bool plainText) {
        if (f.nameAt < 0) {
            f.nameAt = out.size();
            f.nameAtBareWord = bareWord;
        }
        f.pendingName.append(bytes);
        if (plainText)
            f.nameText.append(bytes);
    }
    // Puts `name` where the entry's name began (before any group that followed it), or here when it had none.
    void placeName(Frame& f, const QByteArray& name) {
        if (f.nameAt < 0) {
            putText(name);
        } else if (!name.isEmpty()) {
            const char first = name[0];
            const bool glue = f.nameAtBareWord && (isLetter(first) || isDigit(first) || first == '-' || first == ' ');
            out.insert(f.nameAt, glue ? " " + name : name);
            if (f.nameAt + (glue ? 1 : 0) + name.size() == out.size())
                bareWord = false;
        }
        f.pendingName.clear();
        f.nameText.clear();
        f.nameAt = -1;
    }
    QByteArray sizeWord() const { return "\\fs" + QByteArray::number(2 * config.standardPointSize); }

    void finishEntry(Frame& f) {
        const bool mono = f.fixedPitch || RTFColourStripper::isMonospaceName(f.nameText.trimmed());
        const QByteArray& family = mono ? config.monospacedFamily : config.systemFamily;
        if (f.pendingName.trimmed() != family)
            changed = true;
        placeName(f, family);
        f.inEntry = false;
        f.fixedPitch = false;
    }

    void run() {
        out.reserve(in.size() + 64);
        const qsizetype n = in.size();
        qsizetype i = 0;
        while (i < n) {
            const char c = in[i];
            if (c == '{') {
                if (int(frames.size()) >= RTFColourStripper::maxDepth) {
                    i = copyDeepGroup(i);
                    continue;
                }
                Frame f;
                if (!frames.empty() && frames.back().kind == Kind::fontTable)
                    f.kind = Kind::fontEntry;
                frames.push_back(std::move(f));
                put("{", false);
                ++i;
            } else if (c == '}') {
                if (!frames.empty()) {
                    Frame& f = frames.back();
                    if (f.inEntry) // an entry without its ";": keep the name as written
                        placeName(f, f.pendingName);
                    frames.pop_back();
                }
                put("}", false);
                ++i;
            } else if (c == '\\') {
                i = controlToken(i);
            } else {
                // A stretch of plain text up to the next special byte.
                qsizetype j = i;
                while (j < n && in[j] != '{' && in[j] != '}' && in[j] != '\\' && in[j] != ';')
                    ++j;
                if (j == i)
                    j = i + 1; // a ";"
                const QByteArrayView text = in.sliced(i, j - i);
                if (Frame* f = entryFrame()) {
                    if (text == ";") {
                        finishEntry(*f);
                        put(";", false);
                    } else {
                        holdName(*f, text, true);
                    }
                } else {
                    const bool hyphen = bareWord && text == "-";
                    put(text, false);
                    bareWordHyphen = hyphen;
                }
                i = j;
            }
        }
        // Unclosed groups at the end: keep whatever name was pending.
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->inEntry)
                placeName(*it, it->pendingName);
    }

    // Copies a group that starts beyond the depth limit, through its matching brace, without interpreting it.
    qsizetype copyDeepGroup(qsizetype i) {
        const qsizetype n = in.size();
        const qsizetype start = i;
        qsizetype depth = 0;
        while (i < n) {
            const char c = in[i];
            if (c == '\\') {
                i += 2;
                continue;
            }
            if (c == '{')
                ++depth;
            else if (c == '}' && --depth == 0) {
                ++i;
                break;
            }
            ++i;
        }
        i = std::min(i, n);
        put(in.sliced(start, i - start), false);
        return i;
    }

    qsizetype controlToken(qsizetype i) {
        const qsizetype n = in.size();
        const qsizetype start = i;
        if (i + 1 >= n) {
            put(in.sliced(i), false);
            return n;
        }
        if (!isLetter(in[i + 1])) {
            // A control symbol: "\'hh" carries two hex digits, the rest are one character.
            qsizetype len = (in[i + 1] == '\'') ? 4 : 2;
            len = std::min(len, n - i);
            const QByteArrayView sym = in.sliced(i, len);
            if (Frame* f = entryFrame())
                holdName(*f, sym, false);
            else
                put(sym, false);
            return i + len;
        }
        qsizetype j = i + 1;
        while (j < n && isLetter(in[j]) && j - i <= 32)
            ++j;
        const QByteArrayView word = in.sliced(i + 1, j - i - 1);
        const qsizetype paramStart = j;
        if (j < n && in[j] == '-' && j + 1 < n && isDigit(in[j + 1]))
            ++j;
        while (j < n && isDigit(in[j]) && j - paramStart < 11)
            ++j;
        const QByteArrayView param = in.sliced(paramStart, j - paramStart);
        const bool spaceDelimited = j < n && in[j] == ' ';
        const qsizetype end = spaceDelimited ? j + 1 : j;
        const QByteArrayView token = in.sliced(start, end - start);
        const QByteArrayView tokenWithoutSpace = in.sliced(start, j - start);

        Frame* top = frames.empty() ? nullptr : &frames.back();
        if (top && !top->sawWord) {
            top->sawWord = true;
            if (word == "fonttbl")
                top->kind = Kind::fontTable;
        }

        if (word == "bin") {
            // Binary data: the count of raw bytes follows the word and its delimiter.
            const qsizetype count = std::clamp(param.toLongLong(), qint64(0), qint64(n - end));
            // Without data the word itself ends the output, and what follows must not run into it.
            put(in.sliced(start, end + count - start), count == 0 && !spaceDelimited);
            return end + count;
        }

        if (removeColours && RTFColourStripper::isColourWord(word)) {
            changed = true;
            // A preceding word must not run into what follows: "\b\cf1old" is bold "old", not "\bold".
            if (bareWord && end < n && (spaceDelimited || in[end] == '-' || isLetter(in[end]) || isDigit(in[end]))) {
                put(" ", false);
            } else if (bareWordHyphen && end < n && isDigit(in[end])) {
                out.insert(out.size() - 1, ' '); // "\b-" then "5" stays text, not "\b-5"
                bareWordHyphen = false;
            }
            return end;
        }

        if (removeFonts && top && (top->kind == Kind::fontTable || top->kind == Kind::fontEntry)) {
            if (word == "f" && !param.isEmpty()) {
                if (top->inEntry) // an inline entry that never had its ";"
                    placeName(*top, top->pendingName);
                top->inEntry = true;
                top->fixedPitch = false;
            } else if (top->inEntry && (word == "fmodern" || (word == "fprq" && param == "1"))) {
                top->fixedPitch = true;
            } else if (top->inEntry && word == "u") {
                holdName(*top, token, false);
                return end;
            }
        }

        if (removeFonts && (word == "fs" || word == "afs")) {
            QByteArray replaced = "\\" + word.toByteArray() + QByteArray::number(2 * config.standardPointSize);
            if (replaced != tokenWithoutSpace)
                changed = true;
            put(replaced, !spaceDelimited);
            if (spaceDelimited)
                out.append(' ');
            return end;
        }
        if (removeFonts && word == "plain") {
            // "\plain" resets the size to the reader's default; put the standard size back.
            changed = true;
            put(tokenWithoutSpace, true);
            put(sizeWord(), !spaceDelimited);
            if (spaceDelimited)
                out.append(' ');
            return end;
        }

        put(token, !spaceDelimited);
        return end;
    }
};

} // namespace

QByteArray RTFColourStripper::fontTableName(const QString& family) {
    QByteArray out;
    for (QChar c : family) {
        const char16_t u = c.unicode();
        if (u == u';' || u == u'{' || u == u'}' || u == u'\\' || u < 0x20)
            continue;
        if (u < 0x80)
            out.append(char(u));
        else
            out.append("\\u" + QByteArray::number(qint16(u)) + "?");
    }
    return out.trimmed();
}

RTFColourStripper RTFColourStripper::desktop() {
    RTFColourStripper s;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return s;
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (const QByteArray name = fontTableName(general.family()); !name.isEmpty())
        s.systemFamily = name;
    if (const QByteArray name = fontTableName(fixed.family()); !name.isEmpty())
        s.monospacedFamily = name;
    if (general.pointSize() > 0)
        s.standardPointSize = general.pointSize();
    return s;
}

bool RTFColourStripper::isColourWord(QByteArrayView w) {
    static const QByteArrayView words[] = {"cf",  "cb",      "highlight", "chcbpat", "chcfpat", "chshdng",
                                           "ulc", "strikec", "strokec",   "cbpat",   "cfpat"};
    for (QByteArrayView k : words)
        if (w == k)
            return true;
    return false;
}

bool RTFColourStripper::isMonospaceName(const QByteArray& name) {
    static const QByteArrayView hints[] = {"mono",  "courier",  "consolas",   "menlo",       "monaco",        "code",
                                           "fixed", "terminal", "typewriter", "inconsolata", "lucida console"};
    const QByteArray lower = name.toLower();
    for (QByteArrayView h : hints)
        if (lower.contains(h))
            return true;
    return false;
}

std::optional<QByteArray> RTFColourStripper::sanitize(const QByteArray& rtf, bool removeColours,
                                                      bool removeFonts) const {
    qsizetype lead = 0;
    while (lead < rtf.size() && (rtf[lead] == ' ' || (rtf[lead] >= 9 && rtf[lead] <= 13)))
        ++lead;
    if (!QByteArrayView(rtf).sliced(lead).startsWith("{\\rtf"))
        return std::nullopt;
    if (!removeColours && !removeFonts)
        return rtf;
    Scanner s{*this, rtf, removeColours, removeFonts};
    s.run();
    // Only a real change counts; otherwise hand back the input itself.
    if (!s.changed || s.out == rtf)
        return rtf;
    return s.out;
}

} // namespace vimo
