#include "Engine/Storage/DeletedTextPurger.h"
#include "StorageTestSupport.h"
#include "Support/ManualClock.h"

#include <condition_variable>
#include <mutex>

using namespace vimo;
using namespace vimo::test;

namespace {

// Letters that occur in no filler text, so any of its three-letter pieces on disk can only be left from it.
const QString kUnique = QStringLiteral("Qwzxvjkpfybgmhd");

class FakeIdle final : public IdleTimeProviding {
public:
    double seconds = 0;
    double secondsSinceLastInput() const override { return seconds; }
};

class TextPurge : public StoreFixture {
protected:
    QByteArray diskBytes() const {
        return readAll(dir() + QStringLiteral("/vimo.sqlite")) + readAll(dir() + QStringLiteral("/vimo.sqlite-wal"));
    }
    // Trigrams as the index stores them (folded) and the text as the item row held it.
    int leftovers() const {
        const QByteArray bytes = diskBytes();
        int found = bytes.contains(kUnique.toUtf8()) ? 1 : 0;
        const QByteArray folded = kUnique.toLower().toUtf8();
        for (qsizetype i = 0; i + 3 <= folded.size(); ++i)
            if (bytes.contains(folded.mid(i, 3)))
                ++found;
        return found;
    }
    void fill(int from, int count) {
        for (int i = from; i < from + count; ++i)
            insert(textClip(QStringLiteral("filler %1 lorem ipsum dolor sit amet").arg(i)), 100 + i);
    }
    ManualClock clock;
};

} // namespace

TEST_F(TextPurge, DeletedTextIsGoneFromTheDatabaseAndLogAfterThePurge) {
    fill(0, 12);
    const qint64 secret = insert(textClip(QStringLiteral("note ") + kUnique + QStringLiteral(" end")), 200);
    fill(20, 12);
    store->deleteItems({secret});
    EXPECT_TRUE(store->hasDeletedTextToPurge());
    EXPECT_TRUE(QFile::exists(dir() + QStringLiteral("/vimo.text-purge-pending")));
    ASSERT_GT(leftovers(), 0) << "the deleted text should still sit in the index before the purge";

    HistoryStore::TextPurgeStatus status;
    for (int i = 0; i < 1000 && (status = store->purgeDeletedText(clock, 1.0)).pending; ++i) {
    }
    EXPECT_FALSE(status.pending);
    EXPECT_FALSE(store->hasDeletedTextToPurge());
    EXPECT_FALSE(QFile::exists(dir() + QStringLiteral("/vimo.text-purge-pending")));
    EXPECT_EQ(QFileInfo(dir() + QStringLiteral("/vimo.sqlite-wal")).size(), 0);
    EXPECT_EQ(leftovers(), 0);
    // The rest of the index still answers.
    EXPECT_EQ(store->items(SearchQuery{QStringLiteral("filler 25")}, 10).size(), 1);
    EXPECT_EQ(store->items(SearchQuery{QStringLiteral("lorem")}, 100).size(), 24);
}

TEST_F(TextPurge, TextMadeSecretLaterIsPurgedToo) {
    fill(0, 6);
    const qint64 id = insert(textClip(QStringLiteral("note ") + kUnique), 50); // the masked title keeps "note"
    fill(10, 6);
    store->markSensitive(id, {QStringLiteral("manual")}, std::nullopt);
    ASSERT_TRUE(store->hasDeletedTextToPurge());
    while (store->purgeDeletedText(clock, 1.0).pending) {
    }
    EXPECT_EQ(leftovers(), 0);
}

// A reader still on a snapshot from before the delete keeps the old pages in the log: the purge stays pending, writes
// go on, and once the reader has finished the log is cut and the text is gone.
TEST_F(TextPurge, AReaderOnAnOldSnapshotPostponesTheCutUntilItFinishes) {
    fill(0, 8);
    const qint64 secret = insert(textClip(QStringLiteral("note ") + kUnique), 50);
    auto reader = SqlConnection::open(dir() + QStringLiteral("/vimo.sqlite"));
    reader->execute(QStringLiteral("BEGIN"));
    auto st = reader->prepare(QStringLiteral("SELECT count(*) FROM item"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.int64(0), 9);
    st.reset();

    store->deleteItems({secret});
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(store->purgeDeletedText(clock, 1.0).pending);
    EXPECT_TRUE(store->hasDeletedTextToPurge());
    fill(20, 2); // the writer is free
    EXPECT_GT(QFileInfo(dir() + QStringLiteral("/vimo.sqlite-wal")).size(), 0);

    reader->execute(QStringLiteral("COMMIT"));
    reader.reset();
    while (store->purgeDeletedText(clock, 1.0).pending) {
    }
    EXPECT_FALSE(store->hasDeletedTextToPurge());
    EXPECT_EQ(QFileInfo(dir() + QStringLiteral("/vimo.sqlite-wal")).size(), 0);
    EXPECT_EQ(leftovers(), 0);
}

TEST_F(TextPurge, APendingPurgeSurvivesARestart) {
    fill(0, 3);
    store->deleteItems({1});
    open();
    EXPECT_TRUE(store->hasDeletedTextToPurge());
    while (store->purgeDeletedText(clock, 1.0).pending) {
    }
    open();
    EXPECT_FALSE(store->hasDeletedTextToPurge());
}

TEST_F(TextPurge, ThePurgerWaitsForIdleTimeOrTheLongestDelay) {
    FakeIdle idle;
    TextPurgeOptions options;
    int slices = 0;
    DeletedTextPurger purger(*store, clock, idle, options, [&](std::function<void()> job) {
        ++slices;
        job();
    });
    purger.start();
    clock.advance(0);
    EXPECT_EQ(slices, 0); // nothing to purge

    fill(0, 4);
    store->deleteItems({2});
    clock.advance(options.checkInterval);
    EXPECT_EQ(slices, 0); // the user is busy
    idle.seconds = options.idleThreshold;
    clock.advance(options.checkInterval);
    for (int i = 0; i < 200 && store->hasDeletedTextToPurge(); ++i)
        clock.advance(options.pause);
    EXPECT_GT(slices, 0);
    EXPECT_FALSE(store->hasDeletedTextToPurge());

    // Busy for good: the purge still comes once the text has waited the longest delay.
    idle.seconds = 0;
    slices = 0;
    store->deleteItems({3});
    clock.advance(options.checkInterval);
    EXPECT_EQ(slices, 0);
    for (double waited = 0; waited <= options.maxDelay + options.checkInterval; waited += options.checkInterval)
        clock.advance(options.checkInterval);
    for (int i = 0; i < 200 && store->hasDeletedTextToPurge(); ++i)
        clock.advance(options.pause);
    EXPECT_GT(slices, 0);
    EXPECT_FALSE(store->hasDeletedTextToPurge());
}

// Just after opening, the search index loader reads the whole list in one snapshot, which keeps the log from being
// cut. A clip that turns secret meanwhile (marked, or copied again as a secret) must not leave its clear flavour in
// the log once the loader is done.
TEST_F(TextPurge, AClipThatTurnsSecretWhileTheIndexLoadsLeavesNoClearBytesInTheLogOnceItIsLoaded) {
    const QString secret = QStringLiteral("token ") + kUnique + QStringLiteral(" tail");
    const QString log = dir() + QStringLiteral("/vimo.sqlite-wal");
    struct Case {
        const char* name;
        std::function<void(HistoryStore&, qint64 id)> makeSecret;
    } cases[] = {
        {"marked", [](HistoryStore& s, qint64 id) { s.markSensitive(id, {QStringLiteral("manual")}, std::nullopt); }},
        {"copied again as a secret",
         [&](HistoryStore& s, qint64) { s.upsert(sensitiveClip(secret), Date{500.0}, 1.0); }},
    };
    for (const Case& c : cases) {
        store.reset();
        QDir(dir()).removeRecursively();
        std::mutex m;
        std::condition_variable cv;
        bool holding = false, release = false;
        store = std::make_unique<HistoryStore>(dir(), vault, dates, [&] {
            std::unique_lock lock(m);
            holding = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        });
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return holding; });
        }
        const qint64 id = insert(textClip(secret), 100);
        c.makeSecret(*store, id);
        EXPECT_TRUE(readAll(log).contains(secret.toUtf8())) << c.name << ": the loader's snapshot keeps the log";
        {
            std::lock_guard lock(m);
            release = true;
        }
        cv.notify_all();
        EXPECT_TRUE(store->waitForSearchIndex()) << c.name;
        EXPECT_FALSE(readAll(log).contains(secret.toUtf8())) << c.name;
        EXPECT_EQ(QFileInfo(log).size(), 0) << c.name;
        EXPECT_TRUE(store->items(SearchQuery{QStringLiteral("tail")}, 10).isEmpty()) << c.name;
    }
}
