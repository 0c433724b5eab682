/*
 * Turns a search query into the history's ordered list of items, choosing between several SQL
 * strategies that aim at the same rows. The query is first normalised into a plan. Three or more
 * scalars go to the full-text index, which is probed first: few matches are sorted directly, while
 * many lead to a walk in list order. Shorter or empty text is tested by a custom SQL function
 * during an index walk. When a full-text walk runs too long, a plain single statement takes over.
 * The connection needs that SQL function registered before a short text search is prepared.
 */
#include "Engine/Storage/HistorySearch.h"

#include "Core/Unicode.h"
#include "Engine/Storage/HistoryStore.h"
#include "Engine/Storage/Sql/DatabaseError.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace vimo {

namespace {

// Appended straight after the WHERE conditions, hence the leading newline. It has to agree with
// before() in ListPlace, because merged and directly matched rows are sorted in C++ instead; the
// final id makes the order total.
const char kOrder[] = "\nORDER BY is_pinned DESC, pin_order, last_copied_at DESC, id DESC";
// These names go into INDEXED BY, which makes SQLite refuse the statement when the index is
// missing or unusable, so renaming or dropping one in the schema breaks the queries here.
constexpr char kCover[] = "item_list_filters";
constexpr char kKindCover[] = "item_kind_list";
constexpr char kAppCover[] = "item_app_list";

// Bytes from 0x80 up pass through unchanged, so multi-byte UTF-8 characters compare exactly, as
// LIKE does.
inline unsigned char foldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// `needle` is already folded.
bool containsFolded(const unsigned char* hay, size_t n, const unsigned char* needle, size_t m) {
    if (m == 0)
        return true;
    // Has to come before the subtraction below: n - m is unsigned and would wrap to a huge value
    // for a needle longer than the text.
    if (m > n)
        return false;
    const unsigned char first = needle[0];
    const bool letter = first >= 'a' && first <= 'z';
    const unsigned char upper = letter ? first - 32 : first;
    const unsigned char* p = hay;
    // One past the last possible start. With n = 10 and m = 3 the starts are 0 to 7, so end is hay
    // + 8 and reading hit[k] for k < m stays inside the text.
    const unsigned char* end = hay + (n - m) + 1;
    while (p < end) {
        // Jump to the next byte that can start a match.
        const unsigned char* a = static_cast<const unsigned char*>(std::memchr(p, first, size_t(end - p)));
        // The upper-case search stops at the lower-case hit, so a result here is always the
        // earlier of the two and the bytes after that hit are not scanned twice.
        const unsigned char* b =
            letter ? static_cast<const unsigned char*>(std::memchr(p, upper, size_t((a ? a : end) - p))) : nullptr;
        const unsigned char* hit = b ? b : a;
        if (!hit)
            return false;
        size_t k = 1;
        while (k < m && foldAscii(hit[k]) == needle[k])
            ++k;
        if (k == m)
            return true;
        // Moves on by one byte, not by the matched length, because matches can overlap a failed
        // attempt: "aab" in "aaab" fails at 0 and succeeds at 1.
        p = hit + 1;
    }
    return false;
}

void containsFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // NULL in gives NULL out, as with LIKE. In the OR over three columns a NULL column therefore
    // does not hide a match in another one.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text is fetched before its byte count, since sqlite3_value_text may convert the value to
    // UTF-8 and the count has to describe the converted form.
    const auto* hay = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    const auto* needle = sqlite3_value_text(argv[1]);
    const int m = sqlite3_value_bytes(argv[1]);
    if (!hay || !needle) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    sqlite3_result_int(ctx, containsFolded(hay, size_t(n), needle, size_t(m)) ? 1 : 0);
}

// Folds only A to Z, to pair with foldAscii on the other side; a wider lower-casing would make the
// needle differ from text that LIKE matches.
QString foldedNeedle(const QString& text) {
    QString s = text;
    for (QChar& c : s)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

using OrderKey = HistorySearch::ListPlace;

// Keeps the sort key beside the item so that rows from several partitions can be merged after
// reading.
struct Keyed {
    OrderKey key;
    ClipItem item;
};

// Builds the placeholders for an IN list: 3 gives "?,?,?".
QString marks(qsizetype n) {
    return QStringList(n, QStringLiteral("?")).join(QLatin1Char(','));
}

// Carries out one search. It keeps references to the connection, query and plan and a plain
// pointer to the names, so these have to outlive it.
class Planner {
public:
    // Ids walked in list order before the walk gives way to the one-statement plan.
    static constexpr qsizetype kWalkBudget = 4096;

    Planner(SqlConnection& db, const SearchQuery& query, const HistorySearch::Plan& p, int limit, Date now,
            int directMatchLimit, const QStringList* appNames)
        : db_(db), query_(query), p_(p), limit_(limit), now_(now), directLimit_(std::max(0, directMatchLimit)),
          appNames_(appNames) {}

    QList<ClipItem> run() {
        // Each application name is its own ordered partition; their heads merge into the list.
        QList<std::optional<QString>> partitions;
        if (!p_.appPattern.isEmpty()) {
            for (const QString& name : matchingAppNames())
                partitions.append(name);
            if (partitions.isEmpty())
                return {};
        } else {
            // A partition without a name stands for the whole list, with no application condition.
            partitions.append(std::nullopt);
        }
        // Tried once for the whole search rather than per partition, because directMatches()
        // applies the application pattern itself.
        if (p_.fullText) {
            const auto direct = directMatches();
            if (direct)
                return *direct;
        }
        QList<Keyed> merged;
        for (const auto& app : partitions) {
            if (!p_.fullText) {
                merged.append(walkWithFilter(app));
                continue;
            }
            auto part = walkWithFullText(app);
            if (!part) // matches are common overall but rare among the filtered items: SQLite's own plan is cheaper
                return HistorySearch::reference(db_, query_, limit_, now_);
            merged.append(std::move(*part));
        }
        // Each partition delivers its own first limit_ rows, so the overall first limit_ are among
        // them. With 3 names and a limit of 50, at most 150 rows are sorted and 50 kept. A single
        // partition already arrives in order.
        if (partitions.size() > 1)
            std::stable_sort(merged.begin(), merged.end(),
                             [](const Keyed& a, const Keyed& b) { return before(a.key, b.key); });
        QList<ClipItem> out;
        for (qsizetype i = 0; i < merged.size() && i < limit_; ++i)
            out.append(std::move(merged[i].item));
        return out;
    }

private:
    // The application index wins when both filters are set; the kind is then checked as a further
    // condition.
    QString indexFor(const std::optional<QString>& app) const {
        if (app)
            return QLatin1String(kAppCover);
        if (!p_.kind.isEmpty())
            return QLatin1String(kKindCover);
        return QLatin1String(kCover);
    }

    // Conditions answered from the covering index; binds follow the same order.
    QString filterConditions(const std::optional<QString>& app) const {
        // The parentheses matter: AND binds tighter than OR, so without them later conditions
        // would apply only to items that have an expiry.
        QString c = QStringLiteral("(expires_at IS NULL OR expires_at > ?)");
        if (app)
            c += QStringLiteral(" AND source_app_name = ?");
        if (!p_.kind.isEmpty())
            c += QStringLiteral(" AND kind = ?");
        return c;
    }
    // Returns the next free parameter number, so callers can go on binding. Starting at 1 with
    // both an application and a kind, it fills 1 to 3 and returns 4.
    int bindFilters(SqlStatement& st, const std::optional<QString>& app, int i = 1) const {
        st.bind(i++, now_.secondsSince1970);
        if (app)
            st.bind(i++, *app);
        if (!p_.kind.isEmpty())
            st.bind(i++, p_.kind);
        return i;
    }

    QStringList matchingAppNames() {
        // The given names should be distinct: each match becomes a partition, and a repeated one
        // would list its rows twice. A name without items merely yields an empty partition.
        if (appNames_) {
            // sqlite3_strlike is the LIKE operator itself, so the names match exactly as the plain query would.
            const QByteArray pattern = p_.appPattern.toUtf8();
            QStringList names;
            for (const QString& name : *appNames_)
                if (sqlite3_strlike(pattern.constData(), name.toUtf8().constData(), '\\') == 0)
                    names.append(name);
            return names;
        }
        auto st = db_.prepare(QStringLiteral("SELECT DISTINCT source_app_name FROM item INDEXED BY %1 "
                                             "WHERE source_app_name LIKE ? ESCAPE '\\'")
                                  .arg(QLatin1String(kAppCover)));
        st.bind(1, p_.appPattern);
        QStringList names;
        while (st.step())
            names.append(st.text(0));
        return names;
    }

    // Empty text or one or two scalars: SQLite walks the covering index in list order, checks the filters there and
    // reads a row only for the text test, and stops at the limit.
    QList<Keyed> walkWithFilter(const std::optional<QString>& app) {
        QString conditions = filterConditions(app);
        const bool like = !p_.text.isEmpty();
        if (like)
            conditions += QStringLiteral(" AND (vimo_contains(title, ?) OR vimo_contains(search_text, ?) OR "
                                         "vimo_contains(ocr_text, ?))");
        auto st = db_.prepare(
            QStringLiteral("SELECT %1 FROM item INDEXED BY %2 WHERE %3%4 LIMIT ?")
                .arg(QLatin1String(HistoryStore::itemColumns()), indexFor(app), conditions, QLatin1String(kOrder)));
        // The placeholders are numbered by their position in the statement: filters first, then
        // the three text tests, then the limit.
        int i = bindFilters(st, app);
        if (like) {
            const QString needle = foldedNeedle(p_.text);
            for (int column = 0; column < 3; ++column) // title, search text, recognised text
                st.bind(i++, needle);
        }
        st.bind(i++, limit_);
        QList<Keyed> out;
        while (st.step())
            out.append({OrderKey::of(st), HistoryStore::itemFromRow(st)});
        return out;
    }

    // Few matches: read them all and sort them; cost follows the number of matches.
    std::optional<QList<ClipItem>> directMatches() {
        // Asks for one match more than allowed to tell "exactly at the limit" from "above it".
        // With a limit of 1500 it reads at most 1501 ids, and only the 1501st makes the method
        // give up.
        auto probe = db_.prepare(QStringLiteral("SELECT rowid FROM item_fts WHERE item_fts MATCH ? LIMIT ?"));
        probe.bind(1, HistorySearch::ftsPhrase(p_.text)).bind(2, directLimit_ + 1);
        QList<qint64> ids;
        while (probe.step())
            ids.append(probe.int64(0));
        if (ids.size() > directLimit_)
            return std::nullopt;
        // Order keys from the covering index first; only the rows that make the list are read.
        QList<OrderKey> keys;
        // Goes in chunks because SQLite bounds the number of parameters in a statement: 1200 ids
        // become chunks of 500, 500 and 200.
        for (qsizetype start = 0; start < ids.size(); start += 500) {
            const qsizetype n = std::min<qsizetype>(500, ids.size() - start);
            QString conditions = filterConditions(std::nullopt);
            if (!p_.appPattern.isEmpty())
                conditions += QStringLiteral(" AND source_app_name LIKE ? ESCAPE '\\'");
            auto st = db_.prepare(QStringLiteral("SELECT id, is_pinned, pin_order, last_copied_at FROM item INDEXED BY "
                                                 "item_id_keys WHERE id IN (%1) AND %2")
                                      .arg(marks(n), conditions));
            int i = 1;
            for (qsizetype k = 0; k < n; ++k)
                st.bind(i++, ids[start + k]);
            // The filter values follow the ids, so after a full chunk of 500 they start at
            // parameter 501.
            i = bindFilters(st, std::nullopt, i);
            if (!p_.appPattern.isEmpty())
                st.bind(i++, p_.appPattern);
            while (st.step())
                keys.append(OrderKey::of(st));
        }
        std::sort(keys.begin(), keys.end(), [](const OrderKey& a, const OrderKey& b) { return before(a, b); });
        if (keys.size() > limit_)
            keys.resize(limit_);
        QList<qint64> top;
        for (const OrderKey& k : keys)
            top.append(k.id);
        QList<Keyed> rows = fetchRows(top, /*withAppPattern=*/true);
        // An IN list returns rows in no promised order, so this map from id to row lets the loop
        // below follow the sorted ids. An id whose row did not come back is skipped.
        QHash<qint64, qsizetype> at;
        for (qsizetype k = 0; k < rows.size(); ++k)
            at.insert(rows[k].key.id, k);
        QList<ClipItem> out;
        for (qint64 id : top)
            if (auto it = at.constFind(id); it != at.constEnd())
                out.append(std::move(rows[it.value()].item));
        return out;
    }

    // The rows of `ids` that pass the filters, in no particular order.
    QList<Keyed> fetchRows(const QList<qint64>& ids, bool withAppPattern, const std::optional<QString>& app = {}) {
        QList<Keyed> rows;
        for (qsizetype start = 0; start < ids.size(); start += 500) {
            const qsizetype n = std::min<qsizetype>(500, ids.size() - start);
            QString conditions = filterConditions(app);
            if (withAppPattern && !p_.appPattern.isEmpty())
                conditions += QStringLiteral(" AND source_app_name LIKE ? ESCAPE '\\'");
            auto st = db_.prepare(QStringLiteral("SELECT %1 FROM item WHERE id IN (%2) AND %3")
                                      .arg(QLatin1String(HistoryStore::itemColumns()), marks(n), conditions));
            int i = 1;
            for (qsizetype k = 0; k < n; ++k)
                st.bind(i++, ids[start + k]);
            i = bindFilters(st, app, i);
            if (withAppPattern && !p_.appPattern.isEmpty())
                st.bind(i++, p_.appPattern);
            while (st.step())
                rows.append({OrderKey::of(st), HistoryStore::itemFromRow(st)});
        }
        return rows;
    }

    // Many matches: walk the partition's ids in list order from the covering index, and ask the full-text index
    // about one batch at a time, restricted to the batch's id ranges, until the limit is reached.
    std::optional<QList<Keyed>> walkWithFullText(const std::optional<QString>& app) {
        // Selects nothing but the id, so that the ordered walk can be served from the index
        // without touching the wide rows.
        auto walk = db_.prepare(QStringLiteral("SELECT id FROM item INDEXED BY %1 WHERE %2%3")
                                    .arg(indexFor(app), filterConditions(app), QLatin1String(kOrder)));
        bindFilters(walk, app);
        auto members = db_.prepare(
            QStringLiteral("SELECT rowid FROM item_fts WHERE item_fts MATCH ? AND rowid >= ? AND rowid <= ?"));
        const QString phrase = HistorySearch::ftsPhrase(p_.text);

        QList<Keyed> out;
        qsizetype batchSize = 256;
        qsizetype walked = 0;
        bool more = true;
        while (more && out.size() < limit_) {
            // Checked only between batches, so the walk can overshoot: batches of 256, 512, 1024
            // and 2048 make 3840, still under 4096, and a fifth brings it to 5888 before the
            // method gives up. Reaching the limit or the end of the partition first gives a normal
            // result.
            if (walked >= kWalkBudget)
                return std::nullopt;
            QList<qint64> batch;
            // The size test has to stay on the left: with a full batch, step() is not called, so
            // no id is fetched and lost. When the walk ends, more turns false but the partial
            // batch is still processed.
            while (batch.size() < batchSize && (more = walk.step()))
                batch.append(walk.int64(0));
            if (batch.isEmpty())
                break;
            walked += batch.size();
            batchSize = std::min<qsizetype>(batchSize * 2, 2048);

            QSet<qint64> hits;
            hits.reserve(batch.size());
            // idRanges() needs ascending ids, while batch has to keep the list order for the
            // result.
            QList<qint64> sorted = batch;
            std::sort(sorted.begin(), sorted.end());
            for (const auto& [lo, hi] : HistorySearch::idRanges(sorted)) {
                members.reset();
                members.bind(1, phrase).bind(2, lo).bind(3, hi);
                while (members.step())
                    hits.insert(members.int64(0));
            }
            // A range may also cover matching ids outside this batch, for example filtered-out
            // items, so the hits are narrowed to the batch here, in list order.
            QList<qint64> found;
            for (qint64 id : batch)
                if (hits.contains(id))
                    found.append(id);
            if (found.isEmpty())
                continue;
            // Cuts the matches to what the list still needs before any full rows are read.
            const qsizetype want = limit_ - out.size();
            if (found.size() > want)
                found.resize(want);
            QList<Keyed> rows = fetchRows(found, false, app);
            QHash<qint64, qsizetype> at;
            for (qsizetype k = 0; k < rows.size(); ++k)
                at.insert(rows[k].key.id, k);
            for (qint64 id : found)
                if (auto it = at.constFind(id); it != at.constEnd())
                    out.append(std::move(rows[it.value()]));
        }
        return out;
    }

    SqlConnection& db_;
    const SearchQuery& query_;
    const HistorySearch::Plan& p_;
    int limit_;
    Date now_;
    int directLimit_;
    // Null when the caller has no names at hand; they are then read from the application index.
    const QStringList* appNames_;
};

} // namespace

// This overload does the test itself, on UTF-8 bytes, while the one taking a QString only builds a
// pattern for SQL. The needle has to be folded already, or its capitals would never match.
bool HistorySearch::likeContains(std::string_view hay, std::string_view foldedNeedle) {
    return containsFolded(reinterpret_cast<const unsigned char*>(hay.data()), hay.size(),
                          reinterpret_cast<const unsigned char*>(foldedNeedle.data()), foldedNeedle.size());
}

QByteArray HistorySearch::foldedLikeNeedle(const QString& text) {
    return foldedNeedle(text).toUtf8();
}

// Splits sorted ids into a few ranges so that far-off ids (old items copied again, pins) do not make the
// full-text index scan everything in between, while the number of range queries per batch stays small.
QList<std::pair<qint64, qint64>> HistorySearch::idRanges(const QList<qint64>& sorted) {
    // A range query costs about as much as reading a few hundred matches, so gaps wider than that are split,
    // up to a bound on the queries per batch.
    constexpr qsizetype kMaxRanges = 64;
    QList<std::pair<qint64, qint64>> ranges;
    if (sorted.isEmpty())
        return ranges;
    // Split at the widest gaps (at most kMaxRanges - 1 of them), and only where a gap is really wide.
    QList<std::pair<qint64, qsizetype>> gaps; // (width, index of the id after the gap)
    // A step of exactly 256 stays within one range; 257 is the first that can be cut.
    for (qsizetype i = 1; i < sorted.size(); ++i)
        if (sorted[i] - sorted[i - 1] > kNearbyIds)
            gaps.append({sorted[i] - sorted[i - 1], i});
    if (gaps.size() > kMaxRanges - 1) {
        // Brings the 63 widest gaps to the front without sorting the rest; 63 cuts make 64 ranges.
        // Narrower gaps are left inside a range, which costs extra reading but loses no id.
        std::nth_element(gaps.begin(), gaps.begin() + (kMaxRanges - 1), gaps.end(),
                         [](const auto& x, const auto& y) { return x.first > y.first; });
        gaps.resize(kMaxRanges - 1);
    }
    QList<qsizetype> cuts;
    for (const auto& g : gaps)
        cuts.append(g.second);
    // The selection above may leave the cuts out of position order, and the ranges are built from
    // left to right.
    std::sort(cuts.begin(), cuts.end());
    qsizetype begin = 0;
    // For the ids 1, 2, 1000, 1001 the only cut is index 2, which closes the range 1 to 2 here and
    // leaves 1000 to 1001 for the final append.
    for (qsizetype cut : cuts) {
        ranges.append({sorted[begin], sorted[cut - 1]});
        begin = cut;
    }
    ranges.append({sorted[begin], sorted.last()});
    return ranges;
}

// SQLite keeps such functions per connection, so this has to run on each connection that searches,
// before a statement naming vimo_contains is prepared.
void HistorySearch::registerFunctions(SqlConnection& db) {
    const int rc = sqlite3_create_function_v2(db.handle(), "vimo_contains", 2,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              containsFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DatabaseError(rc, QStringLiteral("could not register the search function"));
}

QString HistorySearch::likeContains(const QString& text) {
    QString escaped = text;
    // The backslash is escaped first; done later, it would double the ones added for the
    // wildcards. The text 50%_a becomes %50\%\_a%.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString HistorySearch::trimmedHorizontal(const QString& text) {
    const auto horizontal = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype b = 0, e = text.size();
    // Text made up only of such spaces runs b up to e and gives an empty string, which plan()
    // treats as no application filter.
    while (b < e && horizontal(text[b]))
        ++b;
    while (e > b && horizontal(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

QString HistorySearch::ftsPhrase(const QString& text) {
    QString doubled = text;
    // Inside an FTS5 string a quote is written twice: say "hi" becomes "say ""hi""". Being quoted,
    // words such as AND or a star are searched for as text and not read as query syntax.
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

HistorySearch::Plan HistorySearch::plan(const SearchQuery& query) {
    Plan p;
    if (query.app) {
        const QString app = HistorySearch::trimmedHorizontal(*query.app);
        if (!app.isEmpty())
            p.appPattern = likeContains(app);
    }
    if (query.kind)
        p.kind = rawValue(*query.kind);
    p.text = unicode::trimmedWhitespaceAndNewlines(query.text);
    // The full-text index holds trigrams, so shorter text has no token to look up. Scalars are
    // counted rather than UTF-16 units: two emoji can take four units and still count as two.
    p.fullText = unicode::scalarCount(p.text) >= 3;
    return p;
}

QList<ClipItem> HistorySearch::reference(SqlConnection& db, const SearchQuery& query, int limit, Date now) {
    // More than a shortcut: SQLite reads a negative LIMIT as no limit, which would return the
    // whole history.
    if (limit < 1)
        return {};
    const Plan p = plan(query);
    // The order in which conditions are added here has to match the order of the binds below.
    QStringList conditions{QStringLiteral("(expires_at IS NULL OR expires_at > ?)")};
    if (!p.appPattern.isEmpty())
        conditions << QStringLiteral("source_app_name LIKE ? ESCAPE '\\'");
    if (!p.kind.isEmpty())
        conditions << QStringLiteral("kind = ?");
    if (p.fullText)
        conditions << QStringLiteral("id IN (SELECT rowid FROM item_fts WHERE item_fts MATCH ?)");
    else if (!p.text.isEmpty())
        conditions << QStringLiteral(
            "(title LIKE ? ESCAPE '\\' OR search_text LIKE ? ESCAPE '\\' OR ocr_text LIKE ? ESCAPE '\\')");
    auto st = db.prepare(QStringLiteral("SELECT %1 FROM item WHERE %2%3 LIMIT ?")
                             .arg(QLatin1String(HistoryStore::itemColumns()), conditions.join(QStringLiteral(" AND ")),
                                  QLatin1String(kOrder)));
    int i = 1;
    st.bind(i++, now.secondsSince1970);
    if (!p.appPattern.isEmpty())
        st.bind(i++, p.appPattern);
    if (!p.kind.isEmpty())
        st.bind(i++, p.kind);
    if (p.fullText) {
        st.bind(i++, ftsPhrase(p.text));
    } else if (!p.text.isEmpty()) {
        // LIKE ignores case for ASCII letters by itself, so the text is escaped but not folded,
        // unlike the needle for vimo_contains.
        const QString pattern = likeContains(p.text);
        for (int column = 0; column < 3; ++column) // title, search text, recognised text
            st.bind(i++, pattern);
    }
    st.bind(i++, limit);
    QList<ClipItem> items;
    while (st.step())
        items.append(HistoryStore::itemFromRow(st));
    return items;
}

QList<ClipItem> HistorySearch::run(SqlConnection& db, const SearchQuery& query, int limit, Date now,
                                   int directMatchLimit, const QStringList* appNames) {
    if (limit < 1)
        return {};
    const Plan p = plan(query);
    // The planner refers to the local plan, which is fine because run() finishes within this
    // statement.
    return Planner(db, query, p, limit, now, directMatchLimit, appNames).run();
}

} // namespace vimo
