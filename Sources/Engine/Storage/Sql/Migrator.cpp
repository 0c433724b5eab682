/*
 * Brings a database up to date by running the registered bodies whose identifiers the
 * schema_migrations table lacks. The applied set is read once, then each remaining body gets its
 * own write on the pool, so a run after a failure resumes at the migration that failed.
 */
#include "Engine/Storage/Sql/Migrator.h"

#include "Engine/Storage/Sql/DatabaseError.h"

#include <QSet>

namespace vimo {

// Identifiers must be unique: a new one registered twice would run its body twice, and the second
// insert would break the primary key.
void Migrator::registerMigration(const QString& identifier, Body body) {
    migrations_.append({identifier, std::move(body)});
}

QList<QString> Migrator::identifiers() const {
    QList<QString> ids;
    for (const auto& m : migrations_)
        ids.append(m.identifier);
    return ids;
}

QList<QString> Migrator::appliedIdentifiers(SqlConnection& db) {
    QList<QString> ids;
    auto st = db.prepare(QStringLiteral("SELECT identifier FROM schema_migrations ORDER BY rowid"));
    while (st.step())
        ids.append(st.text(0));
    return ids;
}

QList<QString> Migrator::migrate(DatabasePool& pool) const {
    const QList<QString> applied = pool.write([](SqlConnection& db) {
        db.execute(
            QStringLiteral("CREATE TABLE IF NOT EXISTS schema_migrations (identifier TEXT PRIMARY KEY NOT NULL)"));
        return appliedIdentifiers(db);
    });
    const QSet<QString> done(applied.begin(), applied.end());
    QList<QString> ran;
    for (const auto& m : migrations_) {
        if (done.contains(m.identifier))
            continue;
        // The body and its record commit together, so a body that throws leaves no record.
        pool.write([&](SqlConnection& db) {
            m.body(db);
            db.prepare(QStringLiteral("INSERT INTO schema_migrations (identifier) VALUES (?)"))
                .bind(1, m.identifier)
                .run();
        });
        ran.append(m.identifier);
    }
    return ran;
}

} // namespace vimo
