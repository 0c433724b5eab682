// A history file that turns out damaged after it opened: whatever operation meets the damage sets the file aside,
// starts a fresh history and runs again there.
#include "StorageTestSupport.h"
#include "Support/DamagedDatabase.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace vimo;
using namespace vimo::test;

namespace {

class Damage : public StoreFixture {
protected:
    QString dbPath() const { return dir() + QStringLiteral("/vimo.sqlite"); }
    QStringList backups() const {
        return QDir(dir()).entryList({QStringLiteral("vimo.corrupt-*.sqlite")}, QDir::Files);
    }
    QStringList titles() {
        QStringList out;
        for (const ClipItem& i : store->items(SearchQuery{}, 100))
            out.append(i.title);
        return out;
    }
};

} // namespace

TEST_F(Damage, ADamagedTableFoundAtOpenStartsAFreshHistoryWithTheResetFlag) {
    insert(textClip(QStringLiteral("alpha")), 100);
    insert(textClip(QStringLiteral("beta")), 200);
    store.reset();
    ASSERT_TRUE(damageRootPage(dbPath(), QStringLiteral("item")));

    store = std::make_unique<HistoryStore>(dir(), vault, dates);
    EXPECT_TRUE(store->recoveredFromCorruption());
    ASSERT_TRUE(store->corruptBackupURL());
    EXPECT_EQ(backups(), QStringList{QFileInfo(*store->corruptBackupURL()).fileName()});
    EXPECT_TRUE(store->waitForSearchIndex());
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_EQ(store->upsert(textClip(QStringLiteral("gamma")), Date{300.0}, 1.0).kind, UpsertOutcome::Kind::inserted);

    // The fresh file is sound: the next start neither resets nor loses anything.
    open();
    EXPECT_FALSE(store->recoveredFromCorruption());
    EXPECT_EQ(titles(), QStringList{QStringLiteral("gamma")});
    EXPECT_EQ(backups().size(), 1);
}

TEST_F(Damage, TheCopyThatMeetsDamageWhileRunningIsStoredInAFreshHistory) {
    insert(textClip(QStringLiteral("alpha")), 100);
    NewClip big = textClip(QStringLiteral("beta"));
    big.representations.append(ClipRepresentation{QStringLiteral("public.png"), QByteArray(300000, 'b'), 1});
    insert(big, 200);
    ASSERT_EQ(blobFiles().size(), 1);
    QSignalSpy resets(store.get(), &HistoryStore::historyWasReset);
    QSignalSpy changes(store.get(), &HistoryStore::didChange);
    ASSERT_TRUE(damageRootPage(dbPath(), QStringLiteral("item")));

    const UpsertOutcome outcome = store->upsert(textClip(QStringLiteral("gamma")), Date{300.0}, 1.0);
    EXPECT_EQ(outcome.kind, UpsertOutcome::Kind::inserted);
    EXPECT_EQ(outcome.item.title, QStringLiteral("gamma"));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(store->recoveredFromCorruption());
    ASSERT_EQ(backups().size(), 1);
    // The damaged set lies aside as a whole: its blob folder went with it.
    const QString stamp = backups().first().mid(13).chopped(7);
    EXPECT_TRUE(QFile::exists(dir() + QStringLiteral("/Blobs.corrupt-") + stamp));
    EXPECT_TRUE(blobFiles().isEmpty());
    EXPECT_TRUE(store->waitForSearchIndex());
    EXPECT_EQ(titles(), QStringList{QStringLiteral("gamma")});

    // Later copies, searches and large payloads work as before, and survive a restart.
    insert(textClip(QStringLiteral("delta")), 400);
    insert(big, 500);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("beta"), QStringLiteral("delta"), QStringLiteral("gamma")}));
    EXPECT_EQ(store->items(SearchQuery{QStringLiteral("delt")}, 10).size(), 1);
    EXPECT_EQ(resets.count(), 1);
    open();
    EXPECT_FALSE(store->recoveredFromCorruption());
    EXPECT_EQ(titles().size(), 3);
    EXPECT_EQ(blobFiles().size(), 1);
    EXPECT_EQ(backups().size(), 1);
}

// Reads on other threads run on through the replacement: none is inside the old file when it moves, each is answered
// from one file or the other, and the damage leads to one replacement however many threads meet it.
TEST_F(Damage, ReadersOnOtherThreadsSeeOneReplacementAndNoError) {
    for (int i = 0; i < 20; ++i)
        insert(textClip(QStringLiteral("filler %1").arg(i)), 100 + i);
    QSignalSpy resets(store.get(), &HistoryStore::historyWasReset);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0}, rounds{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            while (!stop.load()) {
                try {
                    if (t % 2 == 0)
                        store->items(SearchQuery{QStringLiteral("filler")}, 50);
                    else
                        store->stats();
                    store->representations(1);
                } catch (const std::exception&) {
                    ++failures;
                }
                ++rounds;
            }
        });
    bool damaged = false;
    for (int attempt = 0; attempt < 200 && !damaged; ++attempt)
        damaged = damageRootPage(dbPath(), QStringLiteral("item")); // a reader's snapshot may block the fold
    ASSERT_TRUE(damaged);
    UpsertOutcome outcome;
    EXPECT_NO_THROW(outcome = store->upsert(textClip(QStringLiteral("after")), Date{300.0}, 1.0));
    const int before = rounds.load();
    while (rounds.load() < before + 40) {
    }
    stop = true;
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(backups().size(), 1);
    EXPECT_EQ(outcome.kind, UpsertOutcome::Kind::inserted);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("after")});
}
