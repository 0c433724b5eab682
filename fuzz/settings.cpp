// The settings record decoder reads a file the user may edit by hand. Whatever it accepts must encode and decode
// back to the same record, with nothing reported unread the second time.
#include "FuzzSupport.h"
#include "Models/VimoSettings.h"

using namespace vimo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray json = fuzz::bytes(data, size);
    QStringList unread;
    const std::optional<VimoSettings> decoded = VimoSettings::fromJson(json, &unread);
    if (!decoded)
        return 0;
    const QByteArray encoded = decoded->toJson();
    QStringList unreadAgain;
    const std::optional<VimoSettings> again = VimoSettings::fromJson(encoded, &unreadAgain);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *decoded);
    FUZZ_CHECK(unreadAgain.isEmpty());
    FUZZ_CHECK(again->toJson() == encoded);
    // The readers' arithmetic on whatever was decoded.
    FUZZ_CHECK(decoded->maxItemsLimit() >= 1 && decoded->maxItemsLimit() <= 10'000);
    FUZZ_CHECK(decoded->storageLimitBytes() > 0);
    (void)decoded->maxAgeLimitSeconds();
    (void)decoded->secretExpiryInterval();
    FUZZ_CHECK(decoded->echoWindowInterval() >= 0);
    (void)decoded->migratingAppPresets();
    return 0;
}
