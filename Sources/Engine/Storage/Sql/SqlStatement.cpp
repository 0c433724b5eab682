/*
 * Compiles one SQL statement, takes bound values, steps through its rows and converts columns to
 * Qt types. Error codes from preparing, binding and stepping go through fail, which throws
 * DatabaseError; the plain column readers report no errors. Callers bind, step, then read, and
 * must reset before binding again. The object owns its statement handle, and a moved-from one
 * holds none.
 */
#include "Engine/Storage/Sql/SqlStatement.h"

#include "Engine/Storage/Sql/DatabaseError.h"

#include <sqlite3.h>

namespace vimo {

SqlStatement::SqlStatement(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray utf8 = sql.toUtf8();
    // The null tail pointer means that only the first statement in the text is compiled and
    // whatever follows it is ignored.
    const int rc = sqlite3_prepare_v2(db_, utf8.constData(), int(utf8.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        fail(rc);
    }
    // Blank text or a lone comment compiles without error but yields no statement.
    if (!stmt_)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("empty statement"));
}

SqlStatement::~SqlStatement() {
    if (stmt_)
        sqlite3_finalize(stmt_);
}

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), columns_(std::move(other.columns_)) {
    // Leaves one owner, so the handle is not finalised twice.
    other.stmt_ = nullptr;
}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept {
    if (this != &other) {
        if (stmt_)
            sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = other.stmt_;
        columns_ = std::move(other.columns_);
        other.stmt_ = nullptr;
    }
    return *this;
}

void SqlStatement::fail(int rc) const {
    // With rc 21 and 0 on the connection the low bytes differ, so 21 is thrown.
    const int extended = db_ ? sqlite3_extended_errcode(db_) : rc;
    const char* msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // The extended code of the connection belongs to this failure only when its primary code agrees.
    throw DatabaseError((extended & 0xff) == (rc & 0xff) ? extended : rc, QString::fromUtf8(msg));
}

SqlStatement& SqlStatement::bindNull(int index) {
    if (int rc = sqlite3_bind_null(stmt_, index); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

SqlStatement& SqlStatement::bind(int index, qint64 value) {
    if (int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

SqlStatement& SqlStatement::bind(int index, double value) {
    if (int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

SqlStatement& SqlStatement::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is gone when this
    // returns.
    if (int rc = sqlite3_bind_text64(stmt_, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        rc != SQLITE_OK)
        fail(rc);
    return *this;
}

SqlStatement& SqlStatement::bind(int index, const QByteArray& value) {
    // An empty byte string is still a value, not NULL.
    static const char empty = 0;
    // SQLite binds NULL for a null pointer whatever the length, so an empty value needs a real
    // address.
    const char* bytes = value.isEmpty() ? &empty : value.constData();
    if (int rc = sqlite3_bind_blob64(stmt_, index, bytes, sqlite3_uint64(value.size()), SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        fail(rc);
    return *this;
}

bool SqlStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Ends the failed run so that the statement can be used again; the error stays on the
    // connection for fail to read.
    sqlite3_reset(stmt_);
    fail(rc);
}

void SqlStatement::run() {
    while (step()) {
    }
}

void SqlStatement::reset() {
    // Rewinding alone keeps the old values, and a parameter not bound again would silently reuse
    // its last one.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int SqlStatement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

int SqlStatement::column(const char* name) const {
    // The name map is built on the first lookup and kept across resets. When names repeat, the
    // later column wins: with "id" at 0 and 3, the result is 3.
    if (columns_.isEmpty()) {
        const int n = sqlite3_column_count(stmt_);
        for (int i = 0; i < n; ++i)
            columns_.insert(QByteArray(sqlite3_column_name(stmt_, i)), i);
    }
    // Wraps the caller's characters without copying them, which is enough for a lookup.
    auto it = columns_.constFind(QByteArray::fromRawData(name, int(qstrlen(name))));
    if (it == columns_.constEnd())
        throw DatabaseError(SQLITE_RANGE, QStringLiteral("no column named %1").arg(QLatin1String(name)));
    return it.value();
}

bool SqlStatement::isNull(int col) const {
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}
qint64 SqlStatement::int64(int col) const {
    return sqlite3_column_int64(stmt_, col);
}
double SqlStatement::real(int col) const {
    return sqlite3_column_double(stmt_, col);
}

QString SqlStatement::text(int col) const {
    // The text must be fetched before its length, since fetching may convert the value to UTF-8
    // and change the byte count.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? QString::fromUtf8(p, n) : QString();
}

std::string_view SqlStatement::utf8(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string_view(p, size_t(n)) : std::string_view();
}

QByteArray SqlStatement::blob(int col) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both come back
    // empty here; isNull tells them apart.
    return p ? QByteArray(p, n) : QByteArray();
}

std::optional<qint64> SqlStatement::optionalInt64(int col) const {
    // NULL is tested first because int64 would read it as 0, the same as a stored zero.
    return isNull(col) ? std::nullopt : std::optional<qint64>(int64(col));
}
std::optional<double> SqlStatement::optionalReal(int col) const {
    return isNull(col) ? std::nullopt : std::optional<double>(real(col));
}
std::optional<QString> SqlStatement::optionalText(int col) const {
    return isNull(col) ? std::nullopt : std::optional<QString>(text(col));
}

} // namespace vimo
