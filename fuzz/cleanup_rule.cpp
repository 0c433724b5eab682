// A custom cleanup rule arrives inside the settings file. Whatever the decoder accepts must survive a round trip.
#include "FuzzSupport.h"
#include "Models/CleanupRule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vimo;

// Parses the fuzzer's bytes as JSON and puts the top-level object, or each element of a top-level
// array, through decode, encode and decode.
static void roundTrip(const QJsonValue& value) {
    const std::optional<CleanupRule> rule = CleanupRule::fromJson(value);
    if (!rule)
        return;
    const QJsonObject encoded = rule->toJson();
    const std::optional<CleanupRule> again = CleanupRule::fromJson(encoded);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *rule);
    // Comparing the JSON too catches a difference that the rules' own equality might overlook.
    FUZZ_CHECK(again->toJson() == encoded);
    FUZZ_CHECK(rule->idString().size() == 36);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data, size));
    // Malformed JSON gives a null document, which takes neither branch.
    if (doc.isObject()) {
        roundTrip(doc.object());
    } else if (doc.isArray()) {
        for (const QJsonValue& v : doc.array())
            roundTrip(v);
    }
    return 0;
}
