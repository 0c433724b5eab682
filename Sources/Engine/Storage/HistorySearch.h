#pragma once

#include "Core/Date.h"
#include "Engine/Storage/Sql/SqlConnection.h"
#include "Models/ClipItem.h"
#include "Models/SearchQuery.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <string_view>

namespace vimo {

// The history list with search and filters: pinned items first in pin order, then the most recent copies.
class HistorySearch {
public:
    // An item's place in the list: pinned first in pin order, then the most recent copy.
    struct ListPlace {
        qint64 pinned = 0;
        std::optional<qint64> pinOrder;
        double last = 0;
        qint64 id = 0;

        static ListPlace of(const SqlStatement& st) {
            return {st.int64("is_pinned"), st.optionalInt64("pin_order"), st.real("last_copied_at"), st.int64("id")};
        }
        // True when `a` is listed before `b`.
        friend bool before(const ListPlace& a, const ListPlace& b) {
            if (a.pinned != b.pinned)
                return a.pinned > b.pinned;
            if (a.pinOrder != b.pinOrder) // NULL sorts first in ascending order
                return !a.pinOrder || (b.pinOrder && *a.pinOrder < *b.pinOrder);
            if (a.last != b.last)
                return a.last > b.last;
            return a.id > b.id;
        }
    };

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
    // Tab and the Unicode space separators taken off both ends; line breaks stay.
    static QString trimmedHorizontal(const QString& text);

    struct Plan {
        QString appPattern;    // empty: no application filter
        QString kind;          // empty: no kind filter
        QString text;          // trimmed free text
        bool fullText = false; // three or more scalars
    };
    static Plan plan(const SearchQuery& query);

    // LIKE '%needle%' with escaped wildcards over UTF-8 bytes: ASCII letters compare without case, everything else
    // exactly. `foldedNeedle` comes from foldedLikeNeedle().
    static bool likeContains(std::string_view hay, std::string_view foldedNeedle);
    static QByteArray foldedLikeNeedle(const QString& text);

    // Installs vimo_contains(text, needle) on a connection: true when `text` contains `needle` with ASCII letters
    // compared without case, exactly what LIKE '%needle%' with escaped wildcards answers, only faster.
    static void registerFunctions(SqlConnection& db);

    // Splits sorted ids into a few ranges so that far-off ids (old items copied again, pins) do not make the
    // full-text index scan everything in between, while the number of range queries stays small: gaps wider than
    // kNearbyIds are cut, at most 64 ranges in all.
    static QList<std::pair<qint64, qint64>> idRanges(const QList<qint64>& sorted);
    static constexpr qint64 kNearbyIds = 256;

    // Above this many full-text matches the list walks items in order instead of sorting every match.
    static constexpr int kDirectMatchLimit = 1500;
};

} // namespace vimo
