// Links in copied text lose their tracking query items. The stripper only ever removes characters, in text order,
// and only from a link's query: after the "://" and the "?" of a link that runs, without white space, up to the
// removal. (A query value may itself hold a link; it goes with its item.)
#include "Engine/Cleanup/TrackingParameterStripper.h"
#include "FuzzSupport.h"

using namespace vimo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::text(data, size);
    const TrackingParameterStripper stripper;
    const QList<TextEdit> edits = stripper.edits(text);
    qsizetype previousEnd = 0;
    QString result;
    for (const TextEdit& e : edits) {
        FUZZ_CHECK(e.replacement.isEmpty());
        FUZZ_CHECK(e.range.lower >= previousEnd);
        FUZZ_CHECK(e.range.upper > e.range.lower);
        FUZZ_CHECK(e.range.upper <= text.size());
        const QStringView removed = QStringView(text).sliced(e.range.lower, e.range.upper - e.range.lower);
        qsizetype linkStart = e.range.lower;
        while (linkStart > 0 && !text.at(linkStart - 1).isSpace())
            --linkStart;
        const QStringView before = QStringView(text).sliced(linkStart, e.range.lower + 1 - linkStart);
        const qsizetype scheme = before.indexOf(u"://");
        FUZZ_CHECK(scheme >= 0 && before.indexOf(u'?', scheme) >= 0);
        FUZZ_CHECK(removed.startsWith(u'?') || removed.startsWith(u'&') || removed.endsWith(u'&'));
        for (QChar c : removed)
            FUZZ_CHECK(!c.isSpace());
        result += QStringView(text).sliced(previousEnd, e.range.lower - previousEnd);
        previousEnd = e.range.upper;
    }
    result += QStringView(text).sliced(previousEnd);
    FUZZ_CHECK(edits.isEmpty() == (result == text));
    return 0;
}
