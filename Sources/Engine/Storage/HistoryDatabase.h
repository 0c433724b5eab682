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
class HistoryDatabase {
public:
    struct Opened {
        std::shared_ptr<DatabasePool> pool;
        std::optional<QString> corruptBackup; // the moved-aside damaged file, when recovery happened
    };

    static constexpr char fileName[] = "vimo.sqlite";

    static Opened open(const QString& directory, const DateProviding& dateProvider);
    static std::shared_ptr<DatabasePool> openPool(const QString& databaseFile);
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
