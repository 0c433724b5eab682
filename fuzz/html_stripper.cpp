// HTML from the clipboard, as any program may have put it there. With nothing to remove the bytes come back
// identical. With colours or fonts to remove, the scan deletes declarations and attributes and otherwise copies;
// the only bytes it may add are those of its rule for a rewritten declaration list: kept declarations joined by
// "; " (at most one space per ";" of the input), a closing ";" per list, and two quotes around a rewritten
// unquoted attribute value. Valid UTF-8 stays valid.
#include "Engine/Cleanup/HTMLColourStripper.h"
#include "FuzzSupport.h"

#include <QStringDecoder>

using namespace vimo;

static bool isValidUtf8(const QByteArray& b) {
    QStringDecoder decoder(QStringConverter::Utf8);
    (void)decoder.decode(b);
    return !decoder.hasError();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool colours = data[0] & 1;
    const bool fonts = data[0] & 2;
    const QByteArray html = fuzz::bytes(data + 1, size - 1);
    const HTMLColourStripper stripper;

    FUZZ_CHECK(stripper.sanitizeBytes(html, false, false) == html);
    const QByteArray out = stripper.sanitizeBytes(html, colours, fonts);
    const qsizetype bound = html.size() + html.count(';') + 3 * html.count('=') + html.count('{') + 1;
    FUZZ_CHECK(out.size() <= bound);
    if (!html.contains('<'))
        FUZZ_CHECK(out == html);
    const bool valid = isValidUtf8(html);
    if (valid)
        FUZZ_CHECK(isValidUtf8(out));

    // The text form: unchanged text is the very same string.
    const QString text = QString::fromUtf8(html);
    FUZZ_CHECK(stripper.sanitize(text, false, false) == text);
    const QString cleaned = stripper.sanitize(text, colours, fonts);
    FUZZ_CHECK(cleaned.toUtf8() == stripper.sanitizeBytes(text.toUtf8(), colours, fonts));
    return 0;
}
