#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vimo {

// One prepared statement. Parameters are bound by 1-based position; columns are read by index or by name. Moving
// is allowed, copying is not; the statement is finalised with the object.
class SqlStatement {
public:
    SqlStatement(sqlite3* db, const QString& sql);
    ~SqlStatement();
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    SqlStatement& bindNull(int index);
    SqlStatement& bind(int index, qint64 value);
    SqlStatement& bind(int index, int value) { return bind(index, qint64(value)); }
    SqlStatement& bind(int index, bool value) { return bind(index, qint64(value ? 1 : 0)); }
    SqlStatement& bind(int index, double value);
    SqlStatement& bind(int index, const QString& value);
    SqlStatement& bind(int index, const QByteArray& value);
    template <typename T> SqlStatement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bindNull(index);
    }

    // Steps once: true when a row is ready, false when the statement is done. Errors throw DatabaseError.
    bool step();
    // Steps to the end, ignoring rows.
    void run();
    // Rewinds the statement and clears its bindings.
    void reset();

    int columnCount() const;
    // Index of a result column by name; an unknown name throws DatabaseError.
    int column(const char* name) const;

    bool isNull(int col) const;
    qint64 int64(int col) const;
    double real(int col) const;
    QString text(int col) const;
    QByteArray blob(int col) const;
    // The column's text as UTF-8 bytes, valid until the next step or reset; empty for NULL.
    std::string_view utf8(int col) const;
    std::optional<qint64> optionalInt64(int col) const;
    std::optional<double> optionalReal(int col) const;
    std::optional<QString> optionalText(int col) const;

    bool isNull(const char* name) const { return isNull(column(name)); }
    qint64 int64(const char* name) const { return int64(column(name)); }
    double real(const char* name) const { return real(column(name)); }
    QString text(const char* name) const { return text(column(name)); }
    QByteArray blob(const char* name) const { return blob(column(name)); }
    std::optional<qint64> optionalInt64(const char* name) const { return optionalInt64(column(name)); }
    std::optional<double> optionalReal(const char* name) const { return optionalReal(column(name)); }
    std::optional<QString> optionalText(const char* name) const { return optionalText(column(name)); }

private:
    [[noreturn]] void fail(int rc) const;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    mutable QHash<QByteArray, int> columns_;
};

} // namespace vimo
