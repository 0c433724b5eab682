#pragma once

#include "Engine/Storage/Sql/Migrator.h"

namespace vimo {

// The history's tables, indexes, full-text index and its triggers, as named migrations.
class HistorySchema {
public:
    static constexpr char createHistory[] = "v1-create-history";
    static constexpr char ftsSecureDelete[] = "v2-fts-secure-delete";
    // Covering indexes for the list with its filters (only additions; the first two migrations stay as they are).
    static constexpr char listFilterIndexes[] = "v3-list-filter-indexes";

    static const Migrator& migrator();

    // FTS5 learnt the secure-delete option in SQLite 3.42; older libraries reject the command.
    static bool librarySupportsFtsSecureDelete();
    // Switches the option on when the library has it and it is not on yet (a file migrated by an older library).
    static void ensureFtsSecureDelete(SqlConnection& db);
};

} // namespace vimo
