/*
 * Damages one table or index of an SQLite file on purpose: SQLite itself is asked where the root
 * page lies, then that page is overwritten through plain file access.
 */
#include "Support/DamagedDatabase.h"

#include <QFile>
#include <sqlite3.h>

namespace vimo::test {

namespace {

// Returns the first column of the first row, or -1 when the statement fails or gives no row.
qint64 single(sqlite3* db, const char* sql, const QByteArray& argument = {}) {
    sqlite3_stmt* st = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        if (!argument.isNull())
            sqlite3_bind_text(st, 1, argument.constData(), int(argument.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    return value;
}

} // namespace

bool damageRootPage(const QString& databaseFile, const QString& name) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(databaseFile).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    const bool folded = single(db, "PRAGMA main.wal_checkpoint(TRUNCATE)") == 0;
    const qint64 pageSize = single(db, "PRAGMA main.page_size");
    const qint64 root = single(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?", name.toUtf8());
    sqlite3_close(db);
    // Page 1 also holds the file header and schema, so damage there would hit the whole database.
    if (!folded || pageSize <= 0 || root <= 1)
        return false;
    QFile file(databaseFile);
    if (!file.open(QIODevice::ReadWrite) || !file.seek((root - 1) * pageSize))
        return false;
    return file.write(QByteArray(int(pageSize), '\x5a')) == pageSize && file.flush();
}

} // namespace vimo::test
