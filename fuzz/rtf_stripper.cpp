// RTF from the clipboard, as any program may have put it there. With nothing to remove the bytes come back
// identical. Removing colours takes out exactly the colour control words: read back, the result is the input's
// sequence of control words, symbols, braces and text without them. Removing fonts only renames font-table
// entries and resets sizes, so the result outgrows the input by at most one family name per entry and one size
// word per size change.
#include "Engine/Cleanup/RTFColourStripper.h"
#include "FuzzSupport.h"

#include <QList>

using namespace vimo;

namespace {

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Token {
    char kind; // 'w' word, 's' symbol, 't' text byte, '{', '}', 'r' raw bytes
    QByteArray value;
    bool operator==(const Token&) const = default;
};

// An independent reading of RTF's lexical structure, with the same limits the stripper applies (word and number
// lengths, binary data, groups deeper than the depth limit kept as they are).
QList<Token> tokenize(QByteArrayView in, bool dropColours) {
    QList<Token> out;
    const qsizetype n = in.size();
    qsizetype i = 0;
    int depth = 0;
    while (i < n) {
        const char c = in[i];
        if (c == '{') {
            if (depth >= RTFColourStripper::maxDepth) {
                const qsizetype start = i;
                qsizetype d = 0;
                while (i < n) {
                    if (in[i] == '\\') {
                        i += 2;
                        continue;
                    }
                    if (in[i] == '{')
                        ++d;
                    else if (in[i] == '}' && --d == 0) {
                        ++i;
                        break;
                    }
                    ++i;
                }
                i = std::min(i, n);
                out.append(Token{'r', in.sliced(start, i - start).toByteArray()});
                continue;
            }
            ++depth;
            out.append(Token{'{', {}});
            ++i;
        } else if (c == '}') {
            if (depth > 0)
                --depth;
            out.append(Token{'}', {}});
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= n) {
                out.append(Token{'s', "\\"});
                break;
            }
            if (!isLetter(in[i + 1])) {
                const qsizetype len = std::min<qsizetype>(in[i + 1] == '\'' ? 4 : 2, n - i);
                out.append(Token{'s', in.sliced(i, len).toByteArray()});
                i += len;
                continue;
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
            const qsizetype end = (j < n && in[j] == ' ') ? j + 1 : j;
            if (word == "bin") {
                const qsizetype count = std::clamp(param.toLongLong(), qint64(0), qint64(n - end));
                out.append(Token{'w', in.sliced(i, j - i).toByteArray()});
                out.append(Token{'r', in.sliced(end, count).toByteArray()});
                i = end + count;
                continue;
            }
            if (!(dropColours && RTFColourStripper::isColourWord(word)))
                out.append(Token{'w', in.sliced(i, j - i).toByteArray()});
            i = end;
        } else {
            out.append(Token{'t', QByteArray(1, c)});
            ++i;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool colours = data[0] & 1;
    const bool fonts = data[0] & 2;
    // Most inputs should get past the RTF check: the flag byte's bit 2 puts the header in front.
    QByteArray rtf = fuzz::bytes(data + 1, size - 1);
    if (data[0] & 4)
        rtf.prepend("{\\rtf1");
    const RTFColourStripper stripper;

    const std::optional<QByteArray> same = stripper.sanitize(rtf, false, false);
    if (!same) {
        FUZZ_CHECK(!stripper.sanitize(rtf, colours, fonts).has_value());
        return 0;
    }
    FUZZ_CHECK(*same == rtf);

    const std::optional<QByteArray> out = stripper.sanitize(rtf, colours, fonts);
    FUZZ_CHECK(out.has_value());
    FUZZ_CHECK(stripper.sanitize(*out, false, false).has_value()); // still RTF
    if (colours && !fonts) {
        FUZZ_CHECK(out->size() <= rtf.size());
        FUZZ_CHECK(tokenize(*out, false) == tokenize(rtf, true));
    }
    if (fonts) {
        const qsizetype family = std::max(stripper.systemFamily.size(), stripper.monospacedFamily.size()) + 1;
        const qsizetype sizeWord = QByteArray("\\fs" + QByteArray::number(2 * stripper.standardPointSize)).size() + 1;
        const qsizetype bound =
            rtf.size() + rtf.count('\\') * std::max(sizeWord, family) + rtf.count(';') * family + rtf.count('{');
        FUZZ_CHECK(out->size() <= bound);
    }
    return 0;
}
