#pragma once

#include "Core/Date.h"
#include "Engine/Storage/SqlConnection.h"
#include "Models/ClipItem.h"
#include "Models/SearchQuery.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace vimo {

// The history list with search and filters: pinned items first in pin order, then the most recent copies.
class HistorySearch {
public:
    // The list query as one statement, left to SQLite's planner.
    static QList<ClipItem> reference(SqlConnection& db, const SearchQuery& query, int limit, Date now);
    // The same rows, planned so that a common search does not sort every match and a rare one does not walk the
    // whole history.
    // `appNames`, when given, holds at least every application name in the history (extra names do no harm); the
    // application filter is matched against it instead of against every row.
    static QList<ClipItem> run(SqlConnection& db, const SearchQuery& query, int limit, Date now,
                               int directMatchLimit = kDirectMatchLimit, const QStringList* appNames = nullptr);

    // LIKE pattern that matches `text` literally anywhere.
    static QString likeContains(const QString& text);
    // One FTS5 phrase for `text`.
    static QString ftsPhrase(const QString& text);

    struct Plan {
        QString appPattern;    // empty: no application filter
        QString kind;          // empty: no kind filter
        QString text;          // trimmed free text
        bool fullText = false; // three or more scalars
    };
    static Plan plan(const SearchQuery& query);

    // Installs vimo_contains(text, needle) on a connection: true when `text` contains `needle` with ASCII letters
    // compared without case, exactly what LIKE '%needle%' with escaped wildcards answers, only faster.
    static void registerFunctions(SqlConnection& db);

    // Above this many full-text matches the list walks items in order instead of sorting every match.
    static constexpr int kDirectMatchLimit = 1500;
};

} // namespace vimo
