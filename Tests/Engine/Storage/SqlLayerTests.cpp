/*
 * Exercises the SQLite layer below the store: pooled connections, transactions, typed statements,
 * migrations, error codes and the folding of the write-ahead log into the database file. The pool
 * tests hand lambdas to write and read, which run them on the writer's connection or on a
 * reader's. The last two tests follow a fold that is owed: foldLog is refused while a reader holds
 * a snapshot, and the last reader to finish passes the job to the configured executor, or to the
 * pool's own thread when none is set.
 */
#include "Engine/Storage/Sql/DatabaseError.h"
#include "Engine/Storage/Sql/DatabasePool.h"
#include "Engine/Storage/Sql/Migrator.h"
#include "StorageTestSupport.h"

#include <atomic>
#include <functional>
#include <sqlite3.h>
#include <thread>
#include <vector>

using namespace vimo;
using namespace vimo::test;

namespace {

// prepared counts the calls of prepareConnection, one for each connection opened. The lambda keeps
// the bare pointer, so the counter must outlive the pool. No foldExecutor is set here, so owed
// folds go to the pool's own thread.
std::unique_ptr<DatabasePool> makePool(const QString& path, std::atomic<int>* prepared = nullptr) {
    DatabasePool::Configuration c;
    c.prepareConnection = [prepared](SqlConnection& db) {
        db.execute(QStringLiteral("PRAGMA secure_delete = ON"));
        if (prepared)
            ++*prepared;
    };
    return std::make_unique<DatabasePool>(path, c);
}

qint64 pragma(SqlConnection& db, const char* name) {
    auto st = db.prepare(QStringLiteral("PRAGMA %1").arg(QLatin1String(name)));
    return st.step() ? st.int64(0) : -1;
}

} // namespace

TEST(SqlLayer, EveryConnectionHasForeignKeysSecureDeleteAndTheFileIsInWalMode) {
    TempDir dir;
    std::atomic<int> prepared{0};
    auto pool = makePool(dir.file("a.sqlite"), &prepared);
    pool->write([](SqlConnection& db) {
        // SQLite keeps foreign_keys for each connection separately, not in the file, so the writer
        // and the reader are both asked.
        EXPECT_EQ(pragma(db, "foreign_keys"), 1);
        EXPECT_EQ(pragma(db, "secure_delete"), 1);
        auto mode = db.prepare(QStringLiteral("PRAGMA journal_mode"));
        ASSERT_TRUE(mode.step());
        // WAL mode, by contrast, is recorded in the database file, so asking one connection is
        // enough.
        EXPECT_EQ(mode.text(0), QStringLiteral("wal"));
    });
    pool->read([](SqlConnection& db) {
        EXPECT_EQ(pragma(db, "foreign_keys"), 1);
        EXPECT_EQ(pragma(db, "secure_delete"), 1);
        // With query_only on, SQLite refuses changes to the database made through a reader's
        // connection.
        EXPECT_EQ(pragma(db, "query_only"), 1);
    });
    EXPECT_EQ(prepared.load(), 2); // the writer and one reader
}

TEST(SqlLayer, WriteRollsBackWhenTheBodyThrowsAndReadsSeeOnlyCommittedRows) {
    TempDir dir;
    auto pool = makePool(dir.file("a.sqlite"));
    pool->write([](SqlConnection& db) { db.execute(QStringLiteral("CREATE TABLE t (v INTEGER)")); });
    // The row is inserted before the throw, so a sum of 2 at the end, not 3, proves the rollback.
    // The exception must also come out with its own type.
    EXPECT_THROW(pool->write([](SqlConnection& db) {
        db.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    // Also shows that the failed write left no transaction open on the writer's connection.
    pool->write([](SqlConnection& db) { db.execute(QStringLiteral("INSERT INTO t VALUES (2)")); });
    const qint64 sum = pool->read([](SqlConnection& db) {
        auto st = db.prepare(QStringLiteral("SELECT SUM(v) FROM t"));
        return st.step() ? st.int64(0) : -1;
    });
    EXPECT_EQ(sum, 2);
}

TEST(SqlLayer, AReadTransactionKeepsItsSnapshotWhileTheWriterCommits) {
    TempDir dir;
    auto pool = makePool(dir.file("a.sqlite"));
    pool->write(
        [](SqlConnection& db) { db.execute(QStringLiteral("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1);")); });
    pool->read([&](SqlConnection& db) {
        auto count = [&] {
            auto st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM t"));
            return st.step() ? st.int64(0) : -1;
        };
        // Reads before the write on purpose: a deferred SQLite transaction takes its snapshot with
        // its first read, so without this the later count could see the new row.
        EXPECT_EQ(count(), 1);
        std::thread writer(
            [&] { pool->write([](SqlConnection& w) { w.execute(QStringLiteral("INSERT INTO t VALUES (2)")); }); });
        // Joined while the read is still open: a writer that had to wait for readers would hang
        // here.
        writer.join();
        EXPECT_EQ(count(), 1);
    });
    // A new read takes a new snapshot and sees both rows.
    EXPECT_EQ(pool->read([](SqlConnection& db) {
        auto st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM t"));
        return st.step() ? st.int64(0) : -1;
    }),
              2);
}

TEST(SqlLayer, StatementsBindAndReadTypedValuesByName) {
    TempDir dir;
    auto pool = makePool(dir.file("a.sqlite"));
    pool->write([](SqlConnection& db) {
        db.execute(QStringLiteral("CREATE TABLE t (i INTEGER, r DOUBLE, s TEXT, b BLOB, n TEXT)"));
        // Parameters are numbered from 1. 1 << 40 does not fit in 32 bits, so a narrowed integer
        // would show, and the text holds a character that needs a surrogate pair.
        db.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?)"))
            .bind(1, qint64(1) << 40)
            .bind(2, 2.5)
            .bind(3, QStringLiteral("caf\u00e9 \U0001F600"))
            .bind(4, QByteArray("\0\1\2", 3))
            .bind(5, std::optional<QString>())
            .run();
        auto st = db.prepare(QStringLiteral("SELECT i, r, s, b, n FROM t"));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.int64("i"), qint64(1) << 40);
        EXPECT_EQ(st.real("r"), 2.5);
        EXPECT_EQ(st.text("s"), QStringLiteral("caf\u00e9 \U0001F600"));
        // The bytes begin with a zero, so the length 3 is given explicitly; treated as a C string
        // the value would be empty.
        EXPECT_EQ(st.blob("b"), QByteArray("\0\1\2", 3));
        EXPECT_FALSE(st.optionalText("n").has_value());
        // An unknown column name throws; it does not read as 0 or null.
        EXPECT_THROW(st.int64("missing"), DatabaseError);
        EXPECT_FALSE(st.step());
    });
}

TEST(SqlLayer, MigratorAppliesEachMigrationOnceAndRollsBackAFailingOne) {
    TempDir dir;
    auto pool = makePool(dir.file("a.sqlite"));
    int runs = 0;
    Migrator m;
    m.registerMigration(QStringLiteral("one"), [&](SqlConnection& db) {
        ++runs;
        db.execute(QStringLiteral("CREATE TABLE a (v)"));
    });
    // migrate returns the identifiers it applied in this call, so the second call returns an empty
    // list and the body does not run again.
    EXPECT_EQ(m.migrate(*pool), QList<QString>{QStringLiteral("one")});
    EXPECT_TRUE(m.migrate(*pool).isEmpty());
    EXPECT_EQ(runs, 1);

    m.registerMigration(QStringLiteral("two"), [](SqlConnection& db) {
        // A valid statement ahead of the failing one: SQLite rolls back schema changes too, so
        // table b must be gone afterwards and "two" must not be listed as applied.
        db.execute(QStringLiteral("CREATE TABLE b (v)"));
        db.execute(QStringLiteral("THIS IS NOT SQL"));
    });
    EXPECT_THROW(m.migrate(*pool), DatabaseError);
    pool->read([](SqlConnection& db) {
        EXPECT_EQ(Migrator::appliedIdentifiers(db), QList<QString>{QStringLiteral("one")});
        auto st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'b'"));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.int64(0), 0);
    });
}

TEST(SqlLayer, ANonDatabaseFileIsReportedAsCorruptionByItsExtendedCode) {
    TempDir dir;
    {
        QFile f(dir.file("junk.sqlite"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Long enough to hold a database header, but without SQLite's signature at the start.
        f.write(QByteArray(8192, 'x'));
    }
    try {
        // Opening a file in SQLite does not yet read its header; the error comes with the first
        // real access, which the constructor must therefore make itself.
        makePool(dir.file("junk.sqlite"));
        FAIL() << "opened a file that is not a database";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_NOTADB);
        EXPECT_TRUE(e.isCorruption());
    }
    EXPECT_FALSE(DatabaseError(SQLITE_IOERR_READ, QStringLiteral("io")).isCorruption());
    // An extended code carries its primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and
    // 267 & 255 = 11, which is SQLITE_CORRUPT. SQLITE_IOERR_READ is 266 and gives 10, an I/O error
    // and no corruption.
    EXPECT_TRUE(DatabaseError(SQLITE_CORRUPT_VTAB, QStringLiteral("vtab")).isCorruption());
    EXPECT_FALSE(DatabaseError(SQLITE_BUSY, QStringLiteral("busy")).isCorruption());
}

// A fold that a reader's snapshot prevented is owed. The last reader to finish hands it over and returns at once (its
// caller is often someone waiting for a search): the fold is done where it was handed, and the log does not keep its
// pages until some later fold happens to come.
TEST(SqlLayer, AFoldThatReadersBlockedIsHandedOverByTheLastOneToFinishAndDoneThere) {
    TempDir dir;
    std::vector<std::function<void()>> handed;
    DatabasePool::Configuration c;
    // Only collects the jobs, so the test decides when a fold runs and can look at the state
    // before it. handed is declared before the pool and so outlives it.
    c.foldExecutor = [&](std::function<void()> fold) { handed.push_back(std::move(fold)); };
    auto pool = std::make_unique<DatabasePool>(dir.file("a.sqlite"), c);
    const QString log = dir.file("a.sqlite-wal");
    pool->write([](SqlConnection& db) { db.execute(QStringLiteral("CREATE TABLE t (v TEXT)")); });
    pool->read([&](SqlConnection&) {
        pool->read([&](SqlConnection& inner) {
            // Puts the inner reader on a snapshot from before the insert; the log then holds a
            // page change that this reader must not see, which is what blocks the fold.
            auto st = inner.prepare(QStringLiteral("SELECT count(*) FROM t"));
            ASSERT_TRUE(st.step());
            pool->write([](SqlConnection& db) { db.execute(QStringLiteral("INSERT INTO t VALUES ('x')")); });
            EXPECT_FALSE(pool->foldLog());
            EXPECT_TRUE(pool->isFoldOwed());
        });
        // The outer reader is still on its snapshot: nothing is handed over yet.
        EXPECT_TRUE(handed.empty());
        EXPECT_TRUE(pool->isFoldOwed());
    });
    // The last reader out did not fold on its own thread.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_TRUE(pool->isFoldOwed());
    // Handing over changes nothing yet: the debt and the log stay until the job has run.
    EXPECT_GT(QFileInfo(log).size(), 0);
    // More readers finishing meanwhile do not hand over a second one.
    pool->read([](SqlConnection&) {});
    EXPECT_EQ(handed.size(), 1u);

    handed.front()();
    EXPECT_FALSE(pool->isFoldOwed());
    // The file is cut to zero bytes. Copying the pages back alone would not show here, since
    // SQLite's passive checkpoint leaves the log at its size.
    EXPECT_EQ(QFileInfo(log).size(), 0);
    pool->read([](SqlConnection& db) {
        auto st = db.prepare(QStringLiteral("SELECT count(*) FROM t"));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.int64(0), 1);
    });
    EXPECT_EQ(handed.size(), 1u) << "nothing owed, nothing handed over";
}

// A fold handed over while a new read has begun waits for that read to end; one handed to the pool's own thread
// is done there, and settling it from a background thread waits for it.
TEST(SqlLayer, AHandedOverFoldWaitsForAReadBegunMeanwhileAndThePoolsOwnThreadDoesIt) {
    TempDir dir;
    const QString log = dir.file("a.sqlite-wal");
    {
        std::vector<std::function<void()>> handed;
        DatabasePool::Configuration c;
        c.foldExecutor = [&](std::function<void()> fold) { handed.push_back(std::move(fold)); };
        auto pool = std::make_unique<DatabasePool>(dir.file("a.sqlite"), c);
        pool->write([](SqlConnection& db) { db.execute(QStringLiteral("CREATE TABLE t (v TEXT)")); });
        pool->read([&](SqlConnection& db) {
            ASSERT_TRUE(db.prepare(QStringLiteral("SELECT count(*) FROM t")).step());
            pool->write([](SqlConnection& w) { w.execute(QStringLiteral("INSERT INTO t VALUES ('x')")); });
            EXPECT_FALSE(pool->foldLog());
        });
        ASSERT_EQ(handed.size(), 1u);
        // This read begins after the fold was handed over but before it runs, so the job meets a
        // new snapshot.
        pool->read([&](SqlConnection& db) {
            ASSERT_TRUE(db.prepare(QStringLiteral("SELECT count(*) FROM t")).step());
            handed.front()(); // a read is on its snapshot: left owed
            EXPECT_TRUE(pool->isFoldOwed());
            // Settling directly is no way round the reader either: it reports false and the fold
            // stays owed.
            EXPECT_FALSE(pool->settleOwedFold());
        });
        ASSERT_EQ(handed.size(), 2u) << "the last one out hands it over again";
        // The second job; the first one is spent and left the fold to this one.
        handed.back()();
        EXPECT_FALSE(pool->isFoldOwed());
        EXPECT_EQ(QFileInfo(log).size(), 0);
    }
    // The first pool is closed by now. This one has no executor, so its own thread does the folds.
    auto pool = makePool(dir.file("a.sqlite"));
    pool->read([&](SqlConnection& db) {
        ASSERT_TRUE(db.prepare(QStringLiteral("SELECT count(*) FROM t")).step());
        pool->write([](SqlConnection& w) { w.execute(QStringLiteral("INSERT INTO t VALUES ('y')")); });
        EXPECT_FALSE(pool->foldLog());
    });
    // True means that nothing is owed any more, whether the pool's thread or this call did the
    // fold.
    EXPECT_TRUE(pool->settleOwedFold());
    EXPECT_FALSE(pool->isFoldOwed());
    EXPECT_EQ(QFileInfo(log).size(), 0);
    // Owed again and handed to the pool's thread just before the pool goes: it closes cleanly.
    pool->read([&](SqlConnection& db) {
        ASSERT_TRUE(db.prepare(QStringLiteral("SELECT count(*) FROM t")).step());
        pool->write([](SqlConnection& w) { w.execute(QStringLiteral("INSERT INTO t VALUES ('z')")); });
        EXPECT_FALSE(pool->foldLog());
    });
    pool.reset();
    pool = makePool(dir.file("a.sqlite"));
    pool->read([](SqlConnection& db) {
        auto st = db.prepare(QStringLiteral("SELECT count(*) FROM t"));
        ASSERT_TRUE(st.step());
        // One row from each round, x, y and z: closing the pool with a fold still owed loses no
        // committed row.
        EXPECT_EQ(st.int64(0), 3);
    });
}
