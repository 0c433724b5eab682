/*
 * Opens the history database and recovers when it is damaged. open() prepares the folder and calls
 * openPool(), which creates the file if needed, probes the stored tables and indexes, migrates the
 * schema and tightens file modes. A corruption error on that path leads to startAfresh():
 * moveAside() renames the database, its blob folder and its log files under one shared stamp,
 * pruneBackups() keeps the newest two such sets, and openPool() runs again on the name now free.
 * Other errors go to the caller without any file being moved aside.
 */
#include "Engine/Storage/HistoryDatabase.h"

#include "Core/FileIO.h"
#include "Core/Logging.h"
#include "Core/XdgPaths.h"
#include "Engine/Storage/HistorySchema.h"
#include "Engine/Storage/HistorySearch.h"
#include "Engine/Storage/Sql/DatabaseError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimo {

namespace {

QByteArray fs(const QString& path) {
    return QFile::encodeName(path);
}

// A dangling link counts as present, so moveAside() does not pick a name whose link rename() would
// replace.
bool entryExists(const QString& path) {
    struct stat st;
    return ::lstat(fs(path).constData(), &st) == 0;
}

bool isDirectoryEntry(const QString& path) {
    struct stat st;
    return ::lstat(fs(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Removes a file, a link or a whole folder without following links.
void removeEntry(const QString& path) {
    struct stat st;
    if (::lstat(fs(path).constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(fs(path).constData());
}

} // namespace

void HistoryDatabase::prepareDirectory(const QString& directory) {
    if (!xdg::makePrivateDirectory(directory, 0700))
        throw HistoryFileError(HistoryFileError::Code::folderFailed,
                               QStringLiteral("could not create the history folder: %1").arg(errnoText()));
    if (!fileio::ensureMode(fs(directory), 0700))
        throw HistoryFileError(HistoryFileError::Code::folderFailed,
                               QStringLiteral("could not protect the history folder: %1").arg(errnoText()));
}

void HistoryDatabase::hardenPermissions(const QString& directory) noexcept {
    try {
        const QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : names) {
            // The prefix covers the database, its -wal and -shm files and the corrupt backups of
            // all three.
            if (!name.startsWith(QLatin1String("vimo.")))
                continue;
            const QByteArray path = fs(directory + QLatin1Char('/') + name);
            struct stat st;
            // Never through a link: the mode of whatever it points at is not ours to change.
            if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
                fileio::ensureMode(path, 0600);
        }
    } catch (...) {
    }
}

std::shared_ptr<DatabasePool> HistoryDatabase::openPool(const QString& databaseFile) {
    if (!entryExists(databaseFile)) {
        const int fd = ::open(fs(databaseFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // EEXIST means that the file appeared after the check above, which is as good as having
        // created it.
        if (fd < 0 && errno != EEXIST)
            throw HistoryFileError(HistoryFileError::Code::writeNoPermission,
                                   QStringLiteral("could not create the history database"));
        // The umask can narrow the mode given to open(); fchmod() sets exactly 0600 before SQLite
        // writes any data.
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
    }
    DatabasePool::Configuration configuration;
    configuration.prepareConnection = [](SqlConnection& db) {
        // Overwrites deleted content with zeros, so removed history does not linger in free pages.
        db.execute(QStringLiteral("PRAGMA secure_delete = ON"));
        // Reads of a large history (list walks, the full-text index) come straight from the page cache.
        db.execute(QStringLiteral("PRAGMA mmap_size = 1073741824"));
        HistorySearch::registerFunctions(db);
    };
    auto pool = std::make_shared<DatabasePool>(databaseFile, std::move(configuration));
    // Probed before the migration, so that damage is met before the schema is changed.
    pool->read([](SqlConnection& db) { checkRoots(db); });
    HistorySchema::migrator().migrate(*pool);
    pool->write([](SqlConnection& db) { HistorySchema::ensureFtsSecureDelete(db); });
    // Done last, so that files SQLite has created beside the database by now are covered too.
    hardenPermissions(QFileInfo(databaseFile).absolutePath());
    return pool;
}

void HistoryDatabase::checkRoots(SqlConnection& db) {
    struct Tree {
        bool isTable;
        QString name, table;
    };
    QList<Tree> trees;
    // The rootpage condition leaves out virtual tables such as item_fts, which have no pages of
    // their own; the ordinary tables behind it are listed and probed.
    auto list = db.prepare(QStringLiteral(
        "SELECT type = 'table', name, tbl_name FROM sqlite_schema WHERE type IN ('table', 'index') AND rootpage > 0"));
    while (list.step())
        trees.append({list.int64(0) != 0, list.text(1), list.text(2)});
    auto quoted = [](QString name) {
        // A double quote inside a name is doubled, as SQL requires: a"b becomes "a""b".
        return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    };
    for (const Tree& tree : trees) {
        // NOT INDEXED and INDEXED BY pin down which tree is read; otherwise SQLite could answer a
        // table probe from an index and miss a damaged table root.
        const QString sql = tree.isTable
                                ? QStringLiteral("SELECT 1 FROM main.%1 NOT INDEXED LIMIT 1").arg(quoted(tree.name))
                                : QStringLiteral("SELECT 1 FROM main.%1 INDEXED BY %2 LIMIT 1")
                                      .arg(quoted(tree.table), quoted(tree.name));
        try {
            db.prepare(sql).step();
        } catch (const DatabaseError& error) {
            // A partial index cannot be walked on its own; the statements that use it meet any damage in it.
            if (tree.isTable || error.isCorruption())
                throw;
        }
    }
}

bool HistoryDatabase::isCorruption(const std::exception& error) {
    const auto* db = dynamic_cast<const DatabaseError*>(&error);
    return db && db->isCorruption();
}

HistoryDatabase::Opened HistoryDatabase::open(const QString& directory, const DateProviding& dateProvider) {
    prepareDirectory(directory);
    const QString file = directory + QLatin1Char('/') + QLatin1String(fileName);
    try {
        return Opened{openPool(file), std::nullopt};
    } catch (const DatabaseError& error) {
        // A locked file or a full disk, say, is no reason to set the history aside, so only
        // corruption goes on to recovery.
        if (!error.isCorruption())
            throw;
    }
    // By now the pool of the failed attempt has been destroyed with its connections, as
    // startAfresh() requires before it moves the files.
    return startAfresh(file, dateProvider.now());
}

HistoryDatabase::Opened HistoryDatabase::startAfresh(const QString& databaseFile, Date now) {
    qCCritical(lcStorage) << "Database is corrupt; moving it aside and starting fresh";
    const QString backup = moveAside(databaseFile, now);
    pruneBackups(QFileInfo(databaseFile).absolutePath());
    return Opened{openPool(databaseFile), backup};
}

QString HistoryDatabase::stamp(Date now) {
    // UTC and fixed-width fields make the text order the time order; sortKey() relies on the
    // length of 15 characters.
    return now.toDateTime().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// Orders by time, then by the number moveAside() adds on a clash. For a base stamp S, S gives (S,
// 1), S-2 gives (S, 2) and S-10 gives (S, 10), so S-10 comes after S-2, which plain text order
// would reverse.
std::pair<QString, qint64> HistoryDatabase::sortKey(const QString& stamp) {
    const QStringList pieces = stamp.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.size() > 2) {
        bool ok = false;
        const qint64 n = pieces[2].toLongLong(&ok, 10);
        if (ok)
            return {pieces[0] + QLatin1Char('-') + pieces[1], n};
    }
    return {stamp.left(15), 1};
}

QString HistoryDatabase::moveAside(const QString& databaseFile, Date now) {
    const QString dir = QFileInfo(databaseFile).absolutePath();
    const QString base = stamp(now);
    QString s = base;
    auto backupFile = [&](const QString& st) {
        return dir + QStringLiteral("/vimo.corrupt-") + st + QStringLiteral(".sqlite");
    };
    auto backupBlobs = [&](const QString& st) { return dir + QStringLiteral("/Blobs.corrupt-") + st; };
    // Both names must be free, because the database and the blob folder share the stamp and
    // pruneBackups() removes them together. The first clash tries -2, the next -3.
    for (int n = 2; entryExists(backupFile(s)) || entryExists(backupBlobs(s)); ++n)
        s = base + QLatin1Char('-') + QString::number(n);

    const QString backup = backupFile(s);
    const QString blobs = dir + QStringLiteral("/Blobs");

    // The database goes first: if the blob folder went first and the database then stayed, the moved folder would
    // have no backup database beside it and would never be pruned, keeping old payloads for ever.
    if (::rename(fs(databaseFile).constData(), fs(backup).constData()) != 0)
        throw HistoryFileError(HistoryFileError::Code::moveFailed,
                               QStringLiteral("could not move the damaged database aside: %1").arg(errnoText()));
    ::chmod(fs(backup).constData(), 0600);

    if (isDirectoryEntry(blobs)) {
        if (::rename(fs(blobs).constData(), fs(backupBlobs(s)).constData()) != 0) {
            // Read before the next rename() can change errno.
            const QString reason = errnoText();
            // Put the database back so that the next start meets the same damage and tries again as a whole.
            ::rename(fs(backup).constData(), fs(databaseFile).constData());
            throw HistoryFileError(HistoryFileError::Code::moveFailed,
                                   QStringLiteral("could not move the damaged blob folder aside: %1").arg(reason));
        }
        ::chmod(fs(backupBlobs(s)).constData(), 0700);
    }

    for (const char* suffix : {"-wal", "-shm"}) {
        const QString from = databaseFile + QLatin1String(suffix);
        if (!entryExists(from))
            continue;
        // SQLite finds these files by name, so they take the backup's name as prefix. If one
        // cannot be moved it is unlinked instead, so that the fresh database does not start beside
        // a stale log.
        if (::rename(fs(from).constData(), fs(backup + QLatin1String(suffix)).constData()) != 0)
            ::unlink(fs(from).constData());
    }
    return backup;
}

void HistoryDatabase::pruneBackups(const QString& directory) noexcept {
    try {
        QDir dir(directory);
        if (!dir.exists())
            return;
        const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const QString prefix = QStringLiteral("vimo.corrupt-");
        const QString suffix = QStringLiteral(".sqlite");
        QStringList stamps;
        for (const QString& name : names)
            if (name.startsWith(prefix) && name.endsWith(suffix) && name.size() >= prefix.size() + suffix.size())
                stamps.append(name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()));
        std::stable_sort(stamps.begin(), stamps.end(),
                         [](const QString& a, const QString& b) { return sortKey(a) < sortKey(b); });
        // The oldest come first, so all but the last two go: with five stamps, i runs over 0, 1
        // and 2.
        for (qsizetype i = 0; i + 2 < stamps.size(); ++i) {
            const QString file = directory + QLatin1Char('/') + prefix + stamps[i] + suffix;
            removeEntry(file);
            removeEntry(file + QStringLiteral("-wal"));
            removeEntry(file + QStringLiteral("-shm"));
            removeEntry(directory + QStringLiteral("/Blobs.corrupt-") + stamps[i]);
        }
    } catch (...) {
    }
}

} // namespace vimo
