// The merge separator arrives inside the settings file. Whatever the decoder accepts must survive a round trip.
#include "FuzzSupport.h"
#include "Models/MergeSeparator.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace vimo;

// Feeds the top-level JSON object, or each element of a top-level array, to the decoder: a refusal
// must fill in the error, an accepted separator must come back equal.
static void roundTrip(const QJsonValue& value) {
    QString error;
    const std::optional<MergeSeparator> sep = MergeSeparator::fromJson(value, &error);
    if (!sep) {
        FUZZ_CHECK(!error.isEmpty());
        return;
    }
    const QJsonObject encoded = sep->toJson();
    const std::optional<MergeSeparator> again = MergeSeparator::fromJson(encoded);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *sep);
    FUZZ_CHECK(again->separatorText() == sep->separatorText());
    // Equal values must hash alike, or QHash and QSet lookups would miss them.
    FUZZ_CHECK(qHash(*again) == qHash(*sep));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data, size));
    if (doc.isObject()) {
        roundTrip(doc.object());
    } else if (doc.isArray()) {
        // Elements of other JSON types reach the decoder too, not just objects.
        for (const QJsonValue& v : doc.array())
            roundTrip(v);
    }
    return 0;
}
