/*
 * Defines the history tables, their indexes and the full-text index as a list of migrations. The
 * text lives in item alone; item_fts holds only the index over it, and triggers carry inserts,
 * deletes and text changes across. migrator() hands out the one shared list.
 * ensureFtsSecureDelete() stands apart because its setting depends on the SQLite library in use
 * and may become possible only after the migration for it has been recorded.
 */
#include "Engine/Storage/HistorySchema.h"

#include <sqlite3.h>

namespace vimo {

namespace {

// Order matters: the triggers need both item and item_fts. With external content FTS5 keeps no
// copy of the text, so a 'delete' row must carry the old values exactly as they were indexed, or
// stale entries stay behind. The trigram tokenizer allows matches inside words, for terms of at
// least three characters.
const char* const kCreateHistory[] = {
    R"(CREATE TABLE item (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    content_hash TEXT NOT NULL UNIQUE,
    kind TEXT NOT NULL,
    title TEXT NOT NULL,
    search_text TEXT,
    ocr_text TEXT,
    source_bundle_id TEXT,
    source_app_name TEXT,
    from_remote_device BOOLEAN NOT NULL DEFAULT 0,
    copy_count INTEGER NOT NULL DEFAULT 1,
    first_copied_at DOUBLE NOT NULL,
    last_copied_at DOUBLE NOT NULL,
    is_pinned BOOLEAN NOT NULL DEFAULT 0,
    pin_order INTEGER,
    is_sensitive BOOLEAN NOT NULL DEFAULT 0,
    secret_kinds TEXT NOT NULL DEFAULT '[]',
    expires_at DOUBLE,
    total_bytes INTEGER NOT NULL DEFAULT 0,
    image_width INTEGER,
    image_height INTEGER
))",
    "CREATE INDEX item_list ON item (is_pinned DESC, pin_order, last_copied_at DESC, id DESC);",
    "CREATE INDEX item_expires ON item (expires_at) WHERE expires_at IS NOT NULL;",
    R"(CREATE TABLE representation (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    item_id INTEGER NOT NULL REFERENCES item(id) ON DELETE CASCADE,
    uti TEXT NOT NULL,
    storage TEXT NOT NULL,
    data BLOB,
    blob_path TEXT,
    byte_size INTEGER NOT NULL,
    priority INTEGER NOT NULL
))",
    "CREATE INDEX representation_item ON representation (item_id, priority);",
    "CREATE INDEX representation_blob ON representation (blob_path) WHERE blob_path IS NOT NULL;",
    R"(CREATE TABLE allowlist (
    content_hash TEXT PRIMARY KEY,
    created_at DOUBLE NOT NULL
))",
    "CREATE VIRTUAL TABLE item_fts USING fts5(title, search_text, ocr_text, tokenize = 'trigram', "
    "content = 'item', content_rowid = 'id')",
    R"(CREATE TRIGGER item_fts_insert AFTER INSERT ON item BEGIN
    INSERT INTO item_fts (rowid, title, search_text, ocr_text)
        VALUES (new.id, new.title, new.search_text, new.ocr_text);
END)",
    R"(CREATE TRIGGER item_fts_delete AFTER DELETE ON item BEGIN
    INSERT INTO item_fts (item_fts, rowid, title, search_text, ocr_text)
        VALUES ('delete', old.id, old.title, old.search_text, old.ocr_text);
END)",
    // Only changes of the indexed columns touch the index: a bump or a pin must not re-tokenise a long text.
    R"(CREATE TRIGGER item_fts_update AFTER UPDATE OF title, search_text, ocr_text ON item BEGIN
    INSERT INTO item_fts (item_fts, rowid, title, search_text, ocr_text)
        VALUES ('delete', old.id, old.title, old.search_text, old.ocr_text);
    INSERT INTO item_fts (rowid, title, search_text, ocr_text)
        VALUES (new.id, new.title, new.search_text, new.ocr_text);
END)",
    "INSERT INTO item_fts (item_fts) VALUES ('rebuild')",
};

// The later steps build on tables that the first one creates, so it has to stay first.
Migrator makeMigrator() {
    Migrator m;
    m.registerMigration(QString::fromLatin1(HistorySchema::createHistory), [](SqlConnection& db) {
        for (const char* sql : kCreateHistory)
            db.execute(QString::fromUtf8(sql));
    });
    m.registerMigration(QString::fromLatin1(HistorySchema::ftsSecureDelete), [](SqlConnection& db) {
        // Recorded as applied either way; ensureFtsSecureDelete() catches up once the library can do it.
        if (HistorySchema::librarySupportsFtsSecureDelete())
            db.execute(QStringLiteral("INSERT INTO item_fts(item_fts, rank) VALUES('secure-delete', 1)"));
    });
    m.registerMigration(QString::fromLatin1(HistorySchema::listFilterIndexes), [](SqlConnection& db) {
        // The first three indexes carry the list order together with the filter columns, so
        // filters can be tested without reading the rows. item_kind_list and item_app_list put
        // their own filter in front: the rows of one kind or app then come out already in list
        // order.
        db.execute(QStringLiteral(
            "CREATE INDEX item_list_filters ON item (is_pinned DESC, pin_order, last_copied_at DESC, id DESC, "
            "kind, source_app_name, expires_at);"
            "CREATE INDEX item_kind_list ON item (kind, is_pinned DESC, pin_order, last_copied_at DESC, id DESC, "
            "source_app_name, expires_at);"
            "CREATE INDEX item_app_list ON item (source_app_name, is_pinned DESC, pin_order, last_copied_at DESC, "
            "id DESC, kind, expires_at);"
            // The list position and filters of a given id without reading its row, whose later columns sit behind
            // a long text.
            "CREATE INDEX item_id_keys ON item (id, is_pinned, pin_order, last_copied_at, kind, source_app_name, "
            "expires_at);"));
    });
    return m;
}

} // namespace

const Migrator& HistorySchema::migrator() {
    static const Migrator m = makeMigrator();
    return m;
}

bool HistorySchema::librarySupportsFtsSecureDelete() {
    // The number is major times 1000000 plus minor times 1000 plus patch, so 3042000 is 3.42.0. It
    // comes from the library in use at run time, not from the header.
    return sqlite3_libversion_number() >= 3042000;
}

void HistorySchema::ensureFtsSecureDelete(SqlConnection& db) {
    if (!librarySupportsFtsSecureDelete())
        return;
    // No row means that the setting was never made. Once it reads 1, the function returns without
    // writing, so a call at each open costs one small read.
    auto st = db.prepare(QStringLiteral("SELECT v FROM item_fts_config WHERE k = 'secure-delete'"));
    if (st.step() && st.int64(0) == 1)
        return;
    // FTS5 takes a setting as an insert into the column named after the table, with the value in
    // rank.
    db.execute(QStringLiteral("INSERT INTO item_fts(item_fts, rank) VALUES('secure-delete', 1)"));
}

} // namespace vimo
