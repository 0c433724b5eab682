// The file-URL list another program puts on the clipboard when files are copied: one URL per line.
// Lines come back trimmed and non-empty, joining and splitting again gives the same lines, and the title is cut
// to its length.
#include "Core/Unicode.h"
#include "Engine/Capture/FileURLList.h"
#include "FuzzSupport.h"

using namespace vimo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    const QList<QString> urls = FileURLList::split(bytes);
    for (const QString& u : urls) {
        FUZZ_CHECK(!u.isEmpty());
        FUZZ_CHECK(!u.startsWith(QLatin1Char(' ')) && !u.startsWith(QLatin1Char('\t')));
        FUZZ_CHECK(!u.endsWith(QLatin1Char(' ')) && !u.endsWith(QLatin1Char('\t')));
        FUZZ_CHECK(!u.contains(QLatin1Char('\n')) && !u.contains(QLatin1Char('\r')));
        if (const std::optional<QString> name = FileURLList::fileName(u))
            FUZZ_CHECK(!name->isEmpty());
    }
    FUZZ_CHECK(FileURLList::split(FileURLList::joined(urls)) == urls);
    for (qsizetype maxLength : {qsizetype(1), qsizetype(12), qsizetype(80)}) {
        if (const std::optional<QString> title = FileURLList::title(urls, maxLength))
            FUZZ_CHECK(unicode::graphemeBoundaries(*title).size() - 1 <= maxLength);
    }
    return 0;
}
