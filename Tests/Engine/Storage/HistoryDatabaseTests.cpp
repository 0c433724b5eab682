/*
 * Checks how the history database is opened, kept private and replaced when it is damaged. open
 * creates or tightens the folder, runs the migrations and returns a connection pool; if it finds
 * damage, it moves the old files aside under a time stamp, starts an empty history and reports the
 * backup's path. The HistoryRecovery tests call the steps of that path directly: moveAside, which
 * picks a free stamp and renames the set, pruneBackups, which limits how many sets stay, and
 * sortKey, which splits a stamp for ordering. A fixed date makes the stamps predictable.
 */
#include "Core/FileIO.h"
#include "Engine/Storage/BlobStore.h"
#include "Engine/Storage/HistoryDatabase.h"
#include "Engine/Storage/HistorySchema.h"
#include "Engine/Storage/Sql/DatabaseError.h"
#include "Engine/Storage/Sql/Migrator.h"
#include "StorageTestSupport.h"
#include "Support/DamagedDatabase.h"

using namespace vimo;
using namespace vimo::test;

namespace {

// ASSERT_TRUE needs a function that returns void, and a failure leaves only this helper, not the
// calling test. The file is flushed and closed when f goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Hidden files are listed too, so leftovers show up, and the names are sorted so that they can be
// compared with a fixed list. It does not look into subfolders.
QStringList entries(const QString& dir) {
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

const Date kStampDate = Date{1'700'000'000.0}; // 2023-11-14 22:13:20 UTC

} // namespace

TEST(HistoryDatabase, FirstStartCreatesAPrivateFolderAndFileWithAllMigrations) {
    TempDir temp;
    // None of the three levels exists yet, so open has to create the parents as well.
    const QString dir = temp.path() + QStringLiteral("/a/b/data");
    FixedDateProvider dates;
    auto opened = HistoryDatabase::open(dir, dates);
    EXPECT_FALSE(opened.corruptBackup);
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(dir + QStringLiteral("/vimo.sqlite")), 0600u);
    // The write makes sure that the -wal and -shm files exist before their modes are checked. The
    // pool has to stay open for that, since SQLite normally deletes both when the last connection
    // closes.
    opened.pool->write([](SqlConnection& db) { db.execute(QStringLiteral("INSERT INTO allowlist VALUES ('x', 1)")); });
    EXPECT_EQ(modeOf(dir + QStringLiteral("/vimo.sqlite-wal")), 0600u);
    EXPECT_EQ(modeOf(dir + QStringLiteral("/vimo.sqlite-shm")), 0600u);
    opened.pool->read([](SqlConnection& db) {
        EXPECT_EQ(Migrator::appliedIdentifiers(db),
                  (QList<QString>{QStringLiteral("v1-create-history"), QStringLiteral("v2-fts-secure-delete"),
                                  QStringLiteral("v3-list-filter-indexes")}));
    });
}

TEST(HistoryDatabase, LooseFolderAndFilePermissionsAreTightenedOnEveryOpen) {
    TempDir temp;
    const QString dir = temp.path() + QStringLiteral("/data");
    FixedDateProvider dates;
    HistoryDatabase::open(dir, dates);
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    // This name follows the backup pattern, so open tightens it to 0600. The file other.txt is not
    // one of the history's own files and has to keep its 0644.
    writeFile(dir + QStringLiteral("/vimo.corrupt-x.sqlite"), "old");
    ::chmod(QFile::encodeName(dir + QStringLiteral("/vimo.corrupt-x.sqlite")).constData(), 0644);
    writeFile(dir + QStringLiteral("/other.txt"), "keep");
    ::chmod(QFile::encodeName(dir + QStringLiteral("/other.txt")).constData(), 0644);
    HistoryDatabase::open(dir, dates);
    EXPECT_EQ(modeOf(dir), 0700u);
    EXPECT_EQ(modeOf(dir + QStringLiteral("/vimo.corrupt-x.sqlite")), 0600u);
    EXPECT_EQ(modeOf(dir + QStringLiteral("/other.txt")), 0644u);
}

// Every chmod refused, as on a read-only file system (where even root cannot change a mode).
struct RefusedChmod {
    // Takes the place of chmod: it counts the call and fails the way the system call does, with -1
    // and errno set.
    static int refuse(const char*, mode_t) {
        ++calls;
        errno = EROFS;
        return -1;
    }
    // The replacement lasts as long as the object: the constructor keeps the function it displaced
    // and the destructor puts it back, also when a failed ASSERT leaves the test early.
    RefusedChmod() { previous = fileio::exchangeChmodForTesting(&refuse); }
    ~RefusedChmod() { fileio::exchangeChmodForTesting(previous); }
    fileio::ChmodFunction previous;
    // Shared by all instances and not reset, so a test compares it with the value from before its
    // own calls.
    static inline int calls = 0;
};

TEST(HistoryDatabase, AHistoryWhoseModesAreRightOpensWhereNoModeCanBeChanged) {
    TempDir temp;
    const QString dir = temp.path() + QStringLiteral("/data");
    FixedDateProvider dates;
    HistoryDatabase::open(dir, dates).pool->write([](SqlConnection& db) {
        db.execute(QStringLiteral("INSERT INTO allowlist VALUES ('x', 1)"));
    });
    // Creates the blob folder with the right mode while chmod still works, so that the BlobStore
    // below has nothing to change.
    BlobStore{dir + QStringLiteral("/Blobs")};
    {
        RefusedChmod refused;
        const int before = RefusedChmod::calls;
        auto opened = HistoryDatabase::open(dir, dates);
        BlobStore blobs(dir + QStringLiteral("/Blobs"));
        EXPECT_EQ(RefusedChmod::calls, before) << "no mode that is right already is changed";
        opened.pool->read([](SqlConnection& db) {
            // The row written before must still be there, which shows that the same history was
            // opened and not a fresh one.
            auto st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM allowlist"));
            ASSERT_TRUE(st.step());
            EXPECT_EQ(st.int64(0), 1);
        });
    }
    // A mode that is wrong and cannot be mended still refuses the history: it would be open to others.
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    // The folder is now 0755 instead of 0700, so open has to change the mode, gets EROFS and
    // throws.
    RefusedChmod refused;
    EXPECT_THROW(HistoryDatabase::open(dir, dates), HistoryFileError);
}

TEST(HistoryDatabase, ReopeningRunsNoMigrationAndKeepsRows) {
    TempDir temp;
    const QString dir = temp.path() + QStringLiteral("/data");
    FixedDateProvider dates;
    {
        auto opened = HistoryDatabase::open(dir, dates);
        opened.pool->write(
            [](SqlConnection& db) { db.execute(QStringLiteral("INSERT INTO allowlist VALUES ('x', 1)")); });
    }
    // The block above has ended, so its pool is gone and this is a true reopening from disk.
    auto opened = HistoryDatabase::open(dir, dates);
    EXPECT_FALSE(opened.corruptBackup);
    // migrate returns the identifiers it has just applied, so an empty list means that open left
    // nothing to do.
    EXPECT_TRUE(HistorySchema::migrator().migrate(*opened.pool).isEmpty());
    opened.pool->read([](SqlConnection& db) {
        auto st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM allowlist"));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.int64(0), 1);
    });
}

TEST(HistoryDatabase, SecureDeleteOfTheFullTextIndexIsAskedForOnlyWhereTheLibraryHasIt) {
    TempDir temp;
    FixedDateProvider dates;
    auto opened = HistoryDatabase::open(temp.path() + QStringLiteral("/data"), dates);
    opened.pool->read([](SqlConnection& db) {
        auto st = db.prepare(QStringLiteral("SELECT v FROM item_fts_config WHERE k = 'secure-delete'"));
        // A missing row counts as off: step() is false then and the column is not read. The test
        // therefore holds with a library that has the option and with one that lacks it.
        const bool on = st.step() && st.int64(0) == 1;
        EXPECT_EQ(on, HistorySchema::librarySupportsFtsSecureDelete());
    });
}

TEST(HistoryDatabase, AFileThatIsNotADatabaseIsMovedAsideAndReplaced) {
    TempDir temp;
    const QString dir = temp.path() + QStringLiteral("/data");
    QDir().mkpath(dir + QStringLiteral("/Blobs"));
    // A SQLite file starts with a fixed header text, which 4096 times 'x' does not have, so SQLite
    // rejects it as not a database.
    writeFile(dir + QStringLiteral("/vimo.sqlite"), QByteArray(4096, 'x'));
    writeFile(dir + QStringLiteral("/Blobs/abc.png"), "payload");
    FixedDateProvider dates;
    // Fixes the clock, so the backup gets the stamp 20231114-221320.
    dates.value = kStampDate;
    auto opened = HistoryDatabase::open(dir, dates);
    ASSERT_TRUE(opened.corruptBackup);
    EXPECT_EQ(*opened.corruptBackup, dir + QStringLiteral("/vimo.corrupt-20231114-221320.sqlite"));
    EXPECT_EQ(readAll(*opened.corruptBackup), QByteArray(4096, 'x'));
    // The blob folder moves under the same stamp as the database, so the backup's rows and their
    // payload files can still be matched.
    EXPECT_EQ(readAll(dir + QStringLiteral("/Blobs.corrupt-20231114-221320/abc.png")), QByteArray("payload"));
    EXPECT_EQ(modeOf(*opened.corruptBackup), 0600u);
    EXPECT_EQ(modeOf(dir + QStringLiteral("/Blobs.corrupt-20231114-221320")), 0700u);
    // Counting in item works only if the new file has been through the migrations, and 0 shows
    // that nothing was carried over.
    opened.pool->read([](SqlConnection& db) {
        auto st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM item"));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.int64(0), 0);
    });
}

// A valid file with one damaged page opens without complaint from SQLite; the first read of that table would fail,
// and with it every copy. The open reads the first page of every table and index and treats a failure as damage.
TEST(HistoryDatabase, ADamagedFirstPageOfATableOrIndexIsFoundAtOpen) {
    // Covers ordinary tables, a table that belongs to the full-text index, named indexes, and an
    // index that SQLite creates itself for a unique column.
    for (const char* name : {"item", "representation", "allowlist", "item_fts_data", "item_list", "item_id_keys",
                             "sqlite_autoindex_item_1"}) {
        TempDir temp;
        const QString dir = temp.path() + QStringLiteral("/data");
        const QString file = dir + QStringLiteral("/vimo.sqlite");
        FixedDateProvider dates;
        {
            // The block closes the pool before the file is damaged. Its two rows would make the
            // sum below 2, so a sum of 0 proves that the history is a fresh one.
            auto opened = HistoryDatabase::open(dir, dates);
            opened.pool->write([](SqlConnection& db) {
                db.execute(QStringLiteral("INSERT INTO allowlist VALUES ('x', 1)"));
                db.execute(QStringLiteral("INSERT INTO item (content_hash, kind, title, first_copied_at, "
                                          "last_copied_at) VALUES ('h', 'text', 'kept', 1, 1)"));
            });
        }
        ASSERT_TRUE(damageRootPage(file, QString::fromLatin1(name))) << name;
        auto opened = HistoryDatabase::open(dir, dates);
        ASSERT_TRUE(opened.corruptBackup) << name;
        EXPECT_TRUE(QFile::exists(*opened.corruptBackup)) << name;
        opened.pool->read([&](SqlConnection& db) {
            auto st =
                db.prepare(QStringLiteral("SELECT (SELECT count(*) FROM item) + (SELECT count(*) FROM allowlist)"));
            ASSERT_TRUE(st.step());
            EXPECT_EQ(st.int64(0), 0) << name;
        });
    }
}

TEST(HistoryDatabase, AnErrorThatIsNotDamageIsThrownWithoutRecovery) {
    TempDir temp;
    const QString dir = temp.path() + QStringLiteral("/data");
    QDir().mkpath(dir + QStringLiteral("/vimo.sqlite")); // cannot be opened as a file at all
    FixedDateProvider dates;
    EXPECT_THROW(HistoryDatabase::open(dir, dates), DatabaseError);
    // The folder is still there under its own name and no backup lies beside it, so nothing was
    // moved aside.
    EXPECT_EQ(entries(dir), QStringList{QStringLiteral("vimo.sqlite")});

    writeFile(temp.path() + QStringLiteral("/plainfile"), "x");
    // A folder cannot be created below a plain file, so this fails before SQLite is involved and
    // gives HistoryFileError, not DatabaseError.
    EXPECT_THROW(HistoryDatabase::open(temp.path() + QStringLiteral("/plainfile/data"), dates), HistoryFileError);
}

// All three moves use the same date. The first gets the bare stamp and the second finds it taken
// and gets -2. A blob folder alone then occupies -3, so the third gets -4, even though no database
// backup has that number.
TEST(HistoryRecovery, StampsCountUpWithinOneSecondAndLeftoverBlobFoldersBlockTheirStamp) {
    TempDir temp;
    const QString dir = temp.path();
    const QString db = dir + QStringLiteral("/vimo.sqlite");
    QStringList backups;
    for (int i = 0; i < 2; ++i) {
        writeFile(db, "damaged");
        backups << QFileInfo(HistoryDatabase::moveAside(db, kStampDate)).fileName();
    }
    QDir().mkpath(dir + QStringLiteral("/Blobs.corrupt-20231114-221320-3"));
    writeFile(db, "damaged");
    backups << QFileInfo(HistoryDatabase::moveAside(db, kStampDate)).fileName();
    EXPECT_EQ(backups, (QStringList{QStringLiteral("vimo.corrupt-20231114-221320.sqlite"),
                                    QStringLiteral("vimo.corrupt-20231114-221320-2.sqlite"),
                                    QStringLiteral("vimo.corrupt-20231114-221320-4.sqlite")}));
}

TEST(HistoryRecovery, PruningKeepsTheTwoNewestSets) {
    struct Case {
        QStringList stamps;
        QStringList remaining;
    };
    // The last case shows that counters compare as numbers. The -x stamp counts as 1, so 2 and 10
    // are the newest and -x goes; compared as text, -10 would come first and be dropped instead.
    const QList<Case> cases{
        {{}, {}},
        {{QStringLiteral("20231114-221320")}, {QStringLiteral("20231114-221320")}},
        {{QStringLiteral("20231114-221320"), QStringLiteral("20231114-221320-2")},
         {QStringLiteral("20231114-221320"), QStringLiteral("20231114-221320-2")}},
        {{QStringLiteral("20231114-221320"), QStringLiteral("20231114-221320-2"), QStringLiteral("20231115-000000")},
         {QStringLiteral("20231114-221320-2"), QStringLiteral("20231115-000000")}},
        // A third piece that is no number counts as counter 1 of the first 15 characters.
        {{QStringLiteral("20231114-221320-x"), QStringLiteral("20231114-221320-2"),
          QStringLiteral("20231114-221320-10")},
         {QStringLiteral("20231114-221320-2"), QStringLiteral("20231114-221320-10")}},
    };
    for (const Case& c : cases) {
        TempDir temp;
        for (const QString& s : c.stamps) {
            // Each set has a database, a -wal file and a blob folder with a file in it, so pruning
            // has to remove the companions and a folder that is not empty.
            writeFile(temp.file(QStringLiteral("vimo.corrupt-%1.sqlite").arg(s)), "db");
            writeFile(temp.file(QStringLiteral("vimo.corrupt-%1.sqlite-wal").arg(s)), "wal");
            QDir().mkpath(temp.file(QStringLiteral("Blobs.corrupt-%1").arg(s)));
            writeFile(temp.file(QStringLiteral("Blobs.corrupt-%1/f.png").arg(s)), "blob");
        }
        HistoryDatabase::pruneBackups(temp.path());
        QStringList expected;
        // Three entries are expected for each kept stamp. The f.png files do not appear, because
        // entries() lists only the top level.
        for (const QString& s : c.remaining)
            expected << QStringLiteral("Blobs.corrupt-%1").arg(s) << QStringLiteral("vimo.corrupt-%1.sqlite").arg(s)
                     << QStringLiteral("vimo.corrupt-%1.sqlite-wal").arg(s);
        expected.sort();
        EXPECT_EQ(entries(temp.path()), expected) << c.stamps.join(QLatin1Char(' ')).toStdString();
    }
}

TEST(HistoryRecovery, SortKeySplitsTheCounter) {
    // A bare stamp has counter 1, so it sorts before the -2 made within the same second.
    EXPECT_EQ(HistoryDatabase::sortKey(QStringLiteral("20231114-221320")),
              std::make_pair(QStringLiteral("20231114-221320"), qint64(1)));
    EXPECT_EQ(HistoryDatabase::sortKey(QStringLiteral("20231114-221320-12")),
              std::make_pair(QStringLiteral("20231114-221320"), qint64(12)));
    EXPECT_EQ(HistoryDatabase::sortKey(QStringLiteral("20231114-221320-b")),
              std::make_pair(QStringLiteral("20231114-221320"), qint64(1)));
}

TEST(HistoryRecovery, ADatabaseThatCannotBeMovedLeavesItsBlobFolderInPlace) {
    // A folder path so long that the backup database name no longer fits while the backup blob folder name would:
    // the damaged database must fail first, before any payload folder is moved out of the backups' reach.
    TempDir temp;
    QString dir = temp.path();
    // A Linux path holds at most 4095 bytes before its closing zero. With the folder at 4062, one
    // slash and the 35 characters of "vimo.corrupt-20231114-221320.sqlite" make 4098, which is too
    // long, while the 29 of "Blobs.corrupt-20231114-221320" make 4092 and fit.
    const int target = 4095 - 1 - 32;
    while (dir.size() < target) {
        // Each step adds a slash and at most 200 letters, because a single name may not exceed 255
        // bytes on common Linux file systems.
        const int piece = std::min<int>(200, target - int(dir.size()) - 1);
        if (piece < 1)
            break;
        dir += QLatin1Char('/') + QString(piece, QLatin1Char('d'));
    }
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_EQ(dir.size(), target);
    writeFile(dir + QStringLiteral("/vimo.sqlite"), "damaged");
    QDir().mkpath(dir + QStringLiteral("/Blobs"));
    EXPECT_THROW(HistoryDatabase::moveAside(dir + QStringLiteral("/vimo.sqlite"), kStampDate), HistoryFileError);
    // Both names are unchanged. Had the blob folder gone first, its rename would have worked and
    // left the database without its payloads.
    EXPECT_EQ(entries(dir), (QStringList{QStringLiteral("Blobs"), QStringLiteral("vimo.sqlite")}));
}

// SQLite looks for the -wal file under the database's own name plus the suffix, and it can hold
// committed changes not yet in the main file. The backup therefore needs its companions renamed
// along with it, and a -wal left behind would lie next to the new database.
TEST(HistoryRecovery, CompanionsFollowTheDatabase) {
    TempDir temp;
    writeFile(temp.file(QStringLiteral("vimo.sqlite")), "damaged");
    writeFile(temp.file(QStringLiteral("vimo.sqlite-wal")), "wal");
    writeFile(temp.file(QStringLiteral("vimo.sqlite-shm")), "shm");
    HistoryDatabase::moveAside(temp.file(QStringLiteral("vimo.sqlite")), kStampDate);
    EXPECT_EQ(entries(temp.path()), (QStringList{QStringLiteral("vimo.corrupt-20231114-221320.sqlite"),
                                                 QStringLiteral("vimo.corrupt-20231114-221320.sqlite-shm"),
                                                 QStringLiteral("vimo.corrupt-20231114-221320.sqlite-wal")}));
    EXPECT_EQ(readAll(temp.file(QStringLiteral("vimo.corrupt-20231114-221320.sqlite-wal"))), QByteArray("wal"));
}

// Missing -wal and -shm files and a missing blob folder are no error: moveAside renames what is
// there and creates nothing in their place.
TEST(HistoryRecovery, ADamagedDatabaseWithoutCompanionsMovesOnlyTheFile) {
    TempDir temp;
    writeFile(temp.file(QStringLiteral("vimo.sqlite")), "damaged");
    HistoryDatabase::moveAside(temp.file(QStringLiteral("vimo.sqlite")), kStampDate);
    EXPECT_EQ(entries(temp.path()), QStringList{QStringLiteral("vimo.corrupt-20231114-221320.sqlite")});
}
