#pragma once

#include "Engine/Storage/Sql/DatabasePool.h"

#include <QList>
#include <QString>
#include <functional>

namespace vimo {

// Applies named migrations once each, in registration order, each in its own write transaction. The identifiers of
// applied migrations are kept in the table "schema_migrations".
class Migrator {
public:
    using Body = std::function<void(SqlConnection&)>;

    void registerMigration(const QString& identifier, Body body);
    // Returns the identifiers applied by this call; throws DatabaseError (the failing migration is rolled back,
    // the earlier ones stay).
    QList<QString> migrate(DatabasePool& pool) const;
    QList<QString> identifiers() const;

    static QList<QString> appliedIdentifiers(SqlConnection& db);

private:
    struct Migration {
        QString identifier;
        Body body;
    };
    QList<Migration> migrations_;
};

} // namespace vimo
