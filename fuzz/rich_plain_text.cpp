// The HTML or RTF of a clip without plain text, read for the text it shows before it is scanned for secrets.
// Every output character comes from at least one input byte, so neither reading outgrows its input; HTML without
// markup or references reads as its UTF-8; RTF is recognised exactly by its opening.
#include "Engine/Cleanup/RichPlainText.h"
#include "FuzzSupport.h"

using namespace vimo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray in = fuzz::bytes(data, size);

    const QString html = RichPlainText::fromHTML(in);
    FUZZ_CHECK(html.size() <= in.size());
    if (!in.contains('<') && !in.contains('&'))
        FUZZ_CHECK(html == QString::fromUtf8(in));

    const std::optional<QString> rtf = RichPlainText::fromRTF(in);
    FUZZ_CHECK(bool(rtf) == in.trimmed().startsWith("{\\rtf"));
    if (rtf)
        FUZZ_CHECK(rtf->size() <= in.size());
    return 0;
}
