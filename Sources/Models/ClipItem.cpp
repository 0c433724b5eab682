/*
 * Hashes a clip item by threading one seed through all its fields, so each step depends on those
 * before it.
 */
#include "Models/ClipItem.h"

namespace vimo {

namespace {
template <typename T> size_t hashOptional(const std::optional<T>& v, size_t seed) {
    // Mixing in presence first keeps an absent value apart from a present zero or empty text.
    seed = qHashMulti(seed, v.has_value());
    return v ? qHashMulti(seed, *v) : seed;
}
size_t hashDate(const Date& d, size_t seed) { return qHashMulti(seed, d.secondsSince1970); }
} // namespace

size_t qHash(const ClipItem& item, size_t seed) noexcept {
    seed = qHashMulti(seed, item.id, item.contentHash, int(item.kind), item.title);
    seed = hashOptional(item.sourceBundleID, seed);
    seed = hashOptional(item.sourceAppName, seed);
    seed = qHashMulti(seed, item.fromRemoteDevice, item.copyCount);
    seed = hashDate(item.firstCopiedAt, seed);
    seed = hashDate(item.lastCopiedAt, seed);
    seed = qHashMulti(seed, item.isPinned);
    seed = hashOptional(item.pinOrder, seed);
    // The element count goes in before the elements, marking how many of the following values
    // belong to the list.
    seed = qHashMulti(seed, item.isSensitive, item.secretKinds.size());
    for (const QString& k : item.secretKinds)
        seed = qHashMulti(seed, k);
    // Dates go through hashDate, so this optional is spelled out by hand in place of hashOptional.
    seed = qHashMulti(seed, item.expiresAt.has_value());
    if (item.expiresAt)
        seed = hashDate(*item.expiresAt, seed);
    seed = qHashMulti(seed, item.totalBytes);
    seed = hashOptional(item.imageWidth, seed);
    seed = hashOptional(item.imageHeight, seed);
    return hashOptional(item.ocrText, seed);
}

} // namespace vimo
