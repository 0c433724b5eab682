// Desktop entries are files any installed package (or the user) may write. Parsing never fails on them, and an
// accepted entry is a named Application whose program names are bare file names.
#include "FuzzSupport.h"
#include "Platform/Linux/DesktopEntries.h"

using namespace vimo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray contents = fuzz::bytes(data, size);
    const QString id = QStringLiteral("org.example.App");
    const std::optional<DesktopEntry> entry = DesktopEntries::parse(contents, id);
    if (!entry)
        return 0;
    FUZZ_CHECK(entry->id == id);
    FUZZ_CHECK(!entry->name.isEmpty());
    FUZZ_CHECK(entry->name == entry->name.trimmed());
    FUZZ_CHECK(!entry->execName.contains(QLatin1Char('/')));
    FUZZ_CHECK(!entry->tryExecName.contains(QLatin1Char('/')));
    FUZZ_CHECK(!entry->localizedName(QStringLiteral("de_AT.UTF-8@euro")).isEmpty());
    return 0;
}
