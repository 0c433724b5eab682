#pragma once

#include "Protocols/HistoryStoring.h"

#include <QString>

namespace vimo {

// A failure reported by SQLite, with its extended result code, so that callers can tell a damaged file from a busy
// or full disk.
class DatabaseError : public HistoryError {
public:
    DatabaseError(int extendedCode, const QString& message);

    int extendedCode() const { return extendedCode_; }
    int primaryCode() const { return extendedCode_ & 0xff; }
    const QString& message() const { return message_; }

    // SQLITE_CORRUPT or SQLITE_NOTADB in the low eight bits.
    bool isCorruption() const;

private:
    int extendedCode_;
    QString message_;
};

// A failure of the history's own file work (folders, database file, blob files).
class HistoryFileError : public HistoryError {
public:
    enum class Code { writeNoPermission, writeUnknown, moveFailed, readFailed, folderFailed };
    HistoryFileError(Code code, const QString& message);
    Code code() const { return code_; }

private:
    Code code_;
};

} // namespace vimo
