// The real program records a burst of copies from a real X client (this test, through its own clipboard) and is
// killed with SIGKILL in the middle, several times. After every restart the database passes its integrity check,
// every copy that was committed before the kill is still there, and the blob folder holds exactly the files the
// rows name, each complete.
#include "Core/Identifier.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

constexpr int kRounds = 5;     // kills; the program is started kRounds + 1 times
constexpr int kBurst = 24;     // copies per burst
constexpr int kLargeEvery = 4; // every fourth copy is larger than the inline limit: a blob file
constexpr qsizetype kLargeBytes = 300 * 1024;
constexpr int kStoreWaitMs = 20'000; // upper bound for one copy to reach the database

QString dataDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
           vimo::bundleIdentifier();
}
QString databasePath() {
    return dataDirectory() + QStringLiteral("/vimo.sqlite");
}

// A read-only view of the program's database, opened for each look so it never holds the file across a kill.
class Database {
public:
    Database() {
        if (sqlite3_open_v2(QFile::encodeName(databasePath()).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        sqlite3_busy_timeout(db_, 5'000);
    }
    ~Database() { sqlite3_close(db_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool isOpen() const { return db_ != nullptr; }

    QStringList column(const char* sql) const {
        QStringList out;
        if (!db_)
            return out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
            return out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out.append(QString::fromUtf8(text ? text : ""));
        }
        sqlite3_finalize(st);
        return out;
    }

    // Markers of the copies stored so far (the first line of each copied text, found in its title or text).
    QSet<QString> storedMarkers(const QStringList& candidates) const {
        QSet<QString> found;
        const QStringList texts = column("SELECT coalesce(title, '') || char(10) || coalesce(search_text, '') "
                                         "FROM item");
        for (const QString& marker : candidates)
            for (const QString& t : texts)
                if (t.contains(marker)) {
                    found.insert(marker);
                    break;
                }
        return found;
    }

private:
    sqlite3* db_ = nullptr;
};

// Clipboard content that notes when another client asks for it. The flag is shared: the clipboard may still ask
// an old copy for its data after the copy that made it has returned.
class WatchedMime final : public QMimeData {
public:
    WatchedMime(const QString& text, std::shared_ptr<std::atomic_bool> requested) : requested_(std::move(requested)) {
        setText(text);
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override {
        *requested_ = true;
        return QMimeData::retrieveData(type, preferred);
    }

private:
    std::shared_ptr<std::atomic_bool> requested_;
};

class Program {
public:
    void start() {
        process_.setProgram(QStringLiteral(VIMO_PROGRAM_PATH));
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        ASSERT_TRUE(process_.waitForStarted(10'000)) << qPrintable(process_.errorString());
    }
    void kill() {
        ::kill(pid_t(process_.processId()), SIGKILL);
        ASSERT_TRUE(process_.waitForFinished(10'000));
        EXPECT_EQ(process_.exitStatus(), QProcess::CrashExit);
    }
    void stop() {
        process_.terminate();
        if (!process_.waitForFinished(20'000)) {
            process_.kill();
            process_.waitForFinished(5'000);
            ADD_FAILURE() << "the program did not quit on SIGTERM";
        }
    }
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
};

struct Counts {
    int copies = 0;
    int killedWithCopyInFlight = 0;
    int itemsChecked = 0;
    int blobsChecked = 0;
};

QString copyText(int round, int i, const QString& marker) {
    if (i % kLargeEvery != kLargeEvery - 1)
        return marker + QStringLiteral(" short copy");
    // Unique filler, so every large copy is its own item and its own blob file.
    QString text = marker + QLatin1Char('\n');
    QRandomGenerator rng(quint32(round * 1000 + i));
    while (text.size() < kLargeBytes)
        text += QString::number(rng.generate64(), 36) + QLatin1Char(' ');
    return text;
}

// Copies `text` and serves it until the program has asked for it (or the wait ends).
bool copyAndServe(const QString& text, int waitMs) {
    auto requested = std::make_shared<std::atomic_bool>(false);
    QGuiApplication::clipboard()->setMimeData(new WatchedMime(text, requested));
    return QTest::qWaitFor([&] { return requested->load(); }, waitMs);
}

// The checks after a restart, once the program has stored a fresh probe copy (so its start-up sweep is done).
void checkStore(const QSet<QString>& committed, Counts& counts) {
    Database db;
    ASSERT_TRUE(db.isOpen());
    EXPECT_EQ(db.column("PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
    EXPECT_TRUE(db.column("PRAGMA foreign_key_check").isEmpty());

    const QSet<QString> present = db.storedMarkers(committed.values());
    for (const QString& marker : committed)
        EXPECT_TRUE(present.contains(marker)) << "lost after the kill: " << qPrintable(marker);
    counts.itemsChecked += int(committed.size());

    // Every file in the blob folder is named by a row and holds exactly the bytes its name hashes; every row's
    // file is there.
    const QStringList rows = db.column("SELECT DISTINCT blob_path FROM representation WHERE blob_path IS NOT NULL");
    const QSet<QString> named(rows.begin(), rows.end());
    const QDir blobs(dataDirectory() + QStringLiteral("/Blobs"));
    const QStringList files = blobs.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : files) {
        EXPECT_TRUE(named.contains(QStringLiteral("Blobs/") + name)) << "orphaned blob file: " << qPrintable(name);
        QFile f(blobs.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray digest = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(name.section(QLatin1Char('.'), 0, 0), QString::fromLatin1(digest))
            << "half-written blob file: " << qPrintable(name);
        ++counts.blobsChecked;
    }
    for (const QString& path : named)
        EXPECT_TRUE(files.contains(path.section(QLatin1Char('/'), 1))) << "missing blob file: " << qPrintable(path);
}

} // namespace

TEST(Durability, KilledMidBurstKeepsEveryStoredCopyAndNoStrayBlob) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "needs an X server (run under scripts/with-xvfb)";
    QSet<QString> committed;
    Counts counts;
    Program program;

    for (int round = 0; round <= kRounds; ++round) {
        program.start();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // A fresh copy proves the program is up, past its start-up sweep and capturing.
        const QString probe = QStringLiteral("vimo-durability-probe-%1").arg(round);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                copyAndServe(probe, 200);
                return Database().storedMarkers({probe}).contains(probe);
            },
            kStoreWaitMs * 3))
            << "the program did not capture the probe copy of round " << round;
        committed.insert(probe);
        checkStore(committed, counts);
        if (round == kRounds)
            break;

        // The burst: each copy waits for the program to store it, except the one the kill lands on.
        const int killAt = kBurst / 3 + int(QRandomGenerator::global()->bounded(kBurst / 3));
        QStringList markers;
        for (int i = 0; i < kBurst; ++i) {
            const QString marker =
                QStringLiteral("vimo-durability-r%1-c%2.").arg(round).arg(i, 3, 10, QLatin1Char('0'));
            markers.append(marker);
            ++counts.copies;
            const bool served = copyAndServe(copyText(round, i, marker), kStoreWaitMs);
            if (i == killAt) {
                // The program has the copy in hand (or is about to ask for it): kill it mid-store.
                if (served)
                    ++counts.killedWithCopyInFlight;
                committed.unite(Database().storedMarkers(markers));
                program.kill();
                break;
            }
            ASSERT_TRUE(served) << "the program never read copy " << qPrintable(marker);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return Database().storedMarkers({marker}).contains(marker); }, kStoreWaitMs))
                << "copy not stored: " << qPrintable(marker);
        }
        // Whatever became visible up to the kill itself counts as stored, too.
        committed.unite(Database().storedMarkers(markers));
    }
    program.stop();
    std::printf("durability: %d kills, %d copies, %d with a copy in flight at the kill, %d item checks, "
                "%d blob-file checks\n",
                kRounds, counts.copies, counts.killedWithCopyInFlight, counts.itemsChecked, counts.blobsChecked);
}
