/*
 * Builds the storage exceptions, putting SQLite's code and text into what().
 */
#include "Engine/Storage/Sql/DatabaseError.h"

#include <sqlite3.h>

namespace vimo {

DatabaseError::DatabaseError(int extendedCode, const QString& message)
    : HistoryError(QStringLiteral("database error %1: %2").arg(extendedCode).arg(message).toStdString()),
      extendedCode_(extendedCode), message_(message) {}

bool DatabaseError::isCorruption() const {
    // Comparing the low byte also catches extended codes: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT.
    return primaryCode() == SQLITE_CORRUPT || primaryCode() == SQLITE_NOTADB;
}

HistoryFileError::HistoryFileError(Code code, const QString& message)
    : HistoryError(message.toStdString()), code_(code) {}

} // namespace vimo
