// What another X client answers to a selection conversion: its TARGETS list and the bytes it sends for a target.
// Decoding never fails on hostile bytes, yields only what the engine type allows, and what we decoded survives
// being served to another client and read back.
//
// Input: one byte picking the engine type, one picking the target among those for it, then the reply's bytes.
// The reply is also read as a TARGETS list of NUL-separated atom names.
#include "FuzzSupport.h"
#include "Models/ClipRepresentation.h"
#include "Models/PasteboardType.h"
#include "Platform/X11/ClipboardTypeNames.h"

using namespace vimo;
using namespace vimo::x11;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const QByteArray reply = fuzz::bytes(data + 2, size - 2);

    // The owner's TARGETS.
    const QList<QByteArray> offered = reply.split('\0');
    const QList<QString> types = typesForTargets(offered);
    for (qsizetype i = 0; i < types.size(); ++i) {
        FUZZ_CHECK(types.indexOf(types[i]) == i); // each once
        for (const QByteArray& t : targetsToRead(types[i], offered))
            FUZZ_CHECK(offered.contains(t));
    }

    QList<QString> all = PasteboardType::capturePriority();
    all.append(QStringLiteral("org.example.custom"));
    const QString type = all[data[0] % all.size()];
    QList<QByteArray> targets = targetsToRead(
        type, {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "text/html", "text/rtf", "image/png",
               "image/tiff", "image/jpeg", "image/heic", "text/uri-list", "text/x-moz-url", "org.example.custom"});
    FUZZ_CHECK(!targets.isEmpty());
    const QByteArray target = targets[data[1] % targets.size()];

    const std::optional<QByteArray> decoded = decodeRead(type, target, reply);
    if (!decoded)
        return 0;
    if (type == PasteboardType::fileURL()) {
        FUZZ_CHECK(!decoded->isEmpty());
        for (const QByteArray& line : decoded->split('\n'))
            FUZZ_CHECK(line.size() > 5 && line.left(5).toLower() == "file:" && line == line.trimmed());
    } else if (type == PasteboardType::url()) {
        FUZZ_CHECK(!decoded->isEmpty() && !decoded->contains('\n'));
    } else if (type == PasteboardType::plainText() && target == "STRING") {
        FUZZ_CHECK(QString::fromUtf8(*decoded).toLatin1() == reply); // Latin-1 keeps every byte
    }

    // Served under our own targets and read back by another client, the bytes stay what we decoded.
    const QList<ServedTarget> served = targetsForWrite({ClipRepresentation{type, *decoded}}, {});
    FUZZ_CHECK(!served.isEmpty());
    const ServedTarget& first = served.first();
    const std::optional<QByteArray> again = decodeRead(type, first.target, first.data);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *decoded);
    return 0;
}
