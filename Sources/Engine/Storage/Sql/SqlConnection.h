#pragma once

#include "Engine/Storage/Sql/SqlStatement.h"

#include <QString>
#include <memory>

struct sqlite3;

namespace vimo {

// One open SQLite connection. Used by one thread at a time (the pool sees to that). Foreign keys are on from the
// moment it opens.
class SqlConnection {
public:
    // Opens an existing or new file for reading and writing; throws DatabaseError.
    static std::unique_ptr<SqlConnection> open(const QString& path);
    // How long a connection waits for another's lock before SQLite reports it busy.
    static constexpr int kBusyTimeoutMs = 5000;
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Runs one or more statements without results; throws DatabaseError.
    void execute(const QString& sql);
    SqlStatement prepare(const QString& sql) { return SqlStatement(db_, sql); }

    qint64 lastInsertRowId() const;
    int changes() const;
    qint64 totalChanges() const;
    bool inTransaction() const;
    sqlite3* handle() const { return db_; }

private:
    explicit SqlConnection(sqlite3* db) : db_(db) {}
    sqlite3* db_;
};

} // namespace vimo
