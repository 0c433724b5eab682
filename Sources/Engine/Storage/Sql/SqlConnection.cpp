/*
 * Opens and closes one SQLite connection and runs plain SQL on it, turning SQLite's result codes
 * into DatabaseError. The open step also sets the busy timeout and foreign keys, so a connection
 * is handed out only once both are in place.
 */
#include "Engine/Storage/Sql/SqlConnection.h"

#include "Engine/Storage/Sql/DatabaseError.h"

#include <QFile>
#include <sqlite3.h>

namespace vimo {

namespace {
[[noreturn]] void failOn(sqlite3* db, int rc) {
    // With rc 5 and 261 on the connection, 261 & 0xff is 5, so the more exact 261 is thrown; a
    // leftover 19 would not match and rc stands.
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    throw DatabaseError((extended & 0xff) == (rc & 0xff) ? extended : rc,
                        QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
}
} // namespace

std::unique_ptr<SqlConnection> SqlConnection::open(const QString& path) {
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const int rc = sqlite3_open_v2(name.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const int extended = db ? sqlite3_extended_errcode(db) : rc;
        const QString msg = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // SQLite can hand back a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close_v2(db);
        throw DatabaseError(extended, msg);
    }
    sqlite3_extended_result_codes(db, 1);
    std::unique_ptr<SqlConnection> connection(new SqlConnection(db));
    // Readers and the writer wait for each other's short locks (checkpoints, other processes) instead of failing.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    return connection;
}

SqlConnection::~SqlConnection() {
    sqlite3_close_v2(db_);
}

void SqlConnection::execute(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, utf8.constData(), nullptr, nullptr, &err);
    // The message is read from the connection in failOn, so this copy is freed before anything can
    // throw.
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        failOn(db_, rc);
}

qint64 SqlConnection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}
int SqlConnection::changes() const {
    return sqlite3_changes(db_);
}
qint64 SqlConnection::totalChanges() const {
    return sqlite3_total_changes64(db_);
}
bool SqlConnection::inTransaction() const {
    // SQLite turns autocommit off at BEGIN and back on at COMMIT or ROLLBACK.
    return !sqlite3_get_autocommit(db_);
}

} // namespace vimo
