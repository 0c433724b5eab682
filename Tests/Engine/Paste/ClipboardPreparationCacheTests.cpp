/*
 * Checks a cache that holds a single prepared entry, found only by the clipboard change count it
 * was stored under. Storing replaces the entry, rekeying moves it to another count, and clearing
 * drops it. The last test uses it from two threads at once.
 */
#include "Engine/Paste/ClipboardPreparationCache.h"

#include <gtest/gtest.h>
#include <thread>

namespace vimo {
namespace {

// Entries made here differ in the change count alone, so comparing whole entries also shows that
// no other field was lost.
ClipboardPreparationCache::Entry entry(qint64 changeCount) {
    ClipboardPreparationCache::Entry e;
    e.changeCount = changeCount;
    e.isSensitive = true;
    e.redactedFlavours = QList<ClipRepresentation>{{"public.utf8-plain-text", "[REDACTED:aws-key]", 0}};
    e.redactedCount = 1;
    e.sourceBundleID = QStringLiteral("org.editor");
    e.byteSize = 42;
    return e;
}

TEST(ClipboardPreparationCache, AnswersOnlyForTheStoredChangeCount) {
    ClipboardPreparationCache cache;
    EXPECT_FALSE(cache.entry(0));
    cache.store(entry(7));
    EXPECT_EQ(cache.entry(7), entry(7));
    EXPECT_FALSE(cache.entry(8));
    // A new entry replaces the old one even when it is older.
    cache.store(entry(5));
    EXPECT_FALSE(cache.entry(7));
    EXPECT_EQ(cache.entry(5), entry(5));
    cache.clear();
    EXPECT_FALSE(cache.entry(5));
}

TEST(ClipboardPreparationCache, RekeysOnlyFromTheStoredChangeCount) {
    ClipboardPreparationCache cache;
    cache.store(entry(7));
    // The stored count is 7, so a move from 6 must leave the entry where it is.
    cache.rekey(6, 9);
    EXPECT_EQ(cache.entry(7), entry(7));
    EXPECT_FALSE(cache.entry(9));
    cache.rekey(7, 9);
    ClipboardPreparationCache::Entry moved = entry(7);
    moved.changeCount = 9;
    EXPECT_EQ(cache.entry(9), moved);
    EXPECT_FALSE(cache.entry(7));
}

TEST(ClipboardPreparationCache, ReadersAndWritersOnSeveralThreadsSeeWholeEntries) {
    ClipboardPreparationCache cache;
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            cache.store(entry(i % 2));
    });
    // An empty answer is fine, since the writer may just have stored the other count. An answer
    // that comes must match in every field.
    for (int i = 0; i < 20000; ++i)
        if (const auto e = cache.entry(i % 2))
            ASSERT_EQ(*e, entry(i % 2));
    writer.join();
}

} // namespace
} // namespace vimo
