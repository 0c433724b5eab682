#include "Engine/Storage/HistorySearch.h"
#include "Engine/Storage/HistoryStore.h"

#include "Core/Unicode.h"
#include "Engine/Storage/DatabaseError.h"

namespace vimo {

namespace {
// Tab and the Unicode space separators; line breaks stay.
bool isHorizontalSpace(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontal(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isHorizontalSpace(s[b]))
        ++b;
    while (e > b && isHorizontalSpace(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
}
} // namespace

QList<ClipItem> HistoryStore::items(const SearchQuery& query, int limit) {
    if (limit < 1)
        return {};
    return pool_->read([&](SqlConnection& db) {
        QStringList names;
        if (query.app)
            names = knownAppNames(db);
        return HistorySearch::run(db, query, limit, Date::systemNow(), directMatchLimit_.load(),
                                  query.app ? &names : nullptr);
    });
}

QStringList HistoryStore::knownAppNames(SqlConnection& db) {
    {
        std::lock_guard lock(appNamesMutex_);
        if (appNames_)
            return *appNames_;
    }
    QStringList names;
    auto st = db.prepare(QStringLiteral("SELECT DISTINCT source_app_name FROM item WHERE source_app_name IS NOT NULL"));
    while (st.step())
        names.append(st.text(0));
    std::lock_guard lock(appNamesMutex_);
    // A write may have added a name after this snapshot; keep the union.
    for (const QStringList& more : {appNames_.value_or(QStringList()), appNamesBeforeLoad_})
        for (const QString& n : more)
            if (!names.contains(n))
                names.append(n);
    appNames_ = names;
    return names;
}

void HistoryStore::noteAppName(const std::optional<QString>& name) {
    if (!name)
        return;
    std::lock_guard lock(appNamesMutex_);
    QStringList& list = appNames_ ? *appNames_ : appNamesBeforeLoad_;
    if (!list.contains(*name))
        list.append(*name);
}

QList<ClipItem> HistoryStore::referenceItems(const SearchQuery& query, int limit) {
    if (limit < 1)
        return {};
    return pool_->read(
        [&](SqlConnection& db) { return HistorySearch::reference(db, query, limit, Date::systemNow()); });
}

QList<ClipRepresentation> HistoryStore::representations(qint64 itemID) {
    return pool_->read([&](SqlConnection& db) -> QList<ClipRepresentation> {
        auto st = db.prepare(QStringLiteral("SELECT EXISTS(SELECT 1 FROM item WHERE id = ? AND "
                                            "(expires_at IS NULL OR expires_at > ?))"));
        st.bind(1, itemID).bind(2, Date::systemNow().secondsSince1970);
        if (!st.step() || st.int64(0) == 0)
            return {};
        return loadRepresentations(db, itemID);
    });
}

HistoryStats HistoryStore::stats() {
    return pool_->read([](SqlConnection& db) {
        auto st = db.prepare(QStringLiteral("SELECT COUNT(*) AS items, COALESCE(SUM(kind = 'image'), 0) AS images,\n"
                                            "COALESCE(SUM(is_pinned), 0) AS pinned, COALESCE(SUM(total_bytes), 0) AS "
                                            "bytes\nFROM item"));
        HistoryStats s;
        if (st.step()) {
            s.itemCount = st.int64("items");
            s.imageCount = st.int64("images");
            s.pinnedCount = st.int64("pinned");
            s.totalBytes = st.int64("bytes");
        }
        return s;
    });
}

bool HistoryStore::isAllowlisted(const QString& contentHash) {
    return pool_->read([&](SqlConnection& db) {
        auto st = db.prepare(QStringLiteral("SELECT EXISTS(SELECT 1 FROM allowlist WHERE content_hash = ?)"));
        st.bind(1, contentHash);
        return st.step() && st.int64(0) != 0;
    });
}

int HistoryStore::allowlistCount() {
    return pool_->read([](SqlConnection& db) {
        auto st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM allowlist"));
        return st.step() ? int(st.int64(0)) : 0;
    });
}

int HistoryStore::resetAllowlist() {
    return pool_->write([](SqlConnection& db) {
        db.execute(QStringLiteral("DELETE FROM allowlist"));
        return db.changes();
    });
}

std::optional<QString> HistoryStore::titleLine(const QString& text) {
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && !isLineBreak(text[end]))
            ++end;
        const QString line = trimmedHorizontal(text.mid(start, end - start));
        if (!line.isEmpty())
            return unicode::graphemePrefix(line, 300);
        if (end >= n)
            break;
        start = end + ((text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n')) ? 2 : 1);
    }
    return std::nullopt;
}

} // namespace vimo
