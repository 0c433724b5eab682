#pragma once

#include "Core/Date.h"
#include "Engine/Storage/Sql/DatabasePool.h"
#include "Protocols/DateProviding.h"

#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace vimo {

// Prepares the data folder, opens and migrates "vimo.sqlite", and moves a damaged database aside to start afresh.
// A file counts as damaged when SQLite says so on opening it, or when the first page of any of its tables cannot be
// read (the reads that every copy needs would fail).
class HistoryDatabase {
public:
    struct Opened {
        std::shared_ptr<DatabasePool> pool;
        std::optional<QString> corruptBackup; // the moved-aside damaged file, when recovery happened
    };

    static constexpr char fileName[] = "vimo.sqlite";

    static Opened open(const QString& directory, const DateProviding& dateProvider);
    static std::shared_ptr<DatabasePool> openPool(const QString& databaseFile);
    // Moves the damaged set aside, prunes old ones and opens a fresh file in its place. No connection may be open on
    // the file. Throws HistoryError.
    static Opened startAfresh(const QString& databaseFile, Date now);
    // Reads the first entry of every table and index; throws DatabaseError on damage.
    static void checkRoots(SqlConnection& db);
    static void prepareDirectory(const QString& directory);
    static void hardenPermissions(const QString& directory) noexcept;
    static bool isCorruption(const std::exception& error);

    // Recovery: returns the backup database file; throws HistoryFileError when a required move fails.
    static QString moveAside(const QString& databaseFile, Date now);
    static void pruneBackups(const QString& directory) noexcept;
    static QString stamp(Date now);
    static std::pair<QString, qint64> sortKey(const QString& stamp);
};

} // namespace vimo
