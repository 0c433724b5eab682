/*
 * Answers the read side of the history, using an in-memory search index when it is ready and SQL
 * otherwise. A loader thread fills the index while an update hook on the writer notes the ids of
 * changed items. Commits during loading queue those ids in search_.pending; later commits refresh
 * the index at once. The state leaves loading for ready or off, and any failure to keep up turns
 * it off, so that searches fall back to the database and don't miss items.
 */
#include "Engine/Storage/HistorySearch.h"
#include "Engine/Storage/HistorySearchIndex.h"
#include "Engine/Storage/HistoryStore.h"

#include "Core/Logging.h"
#include "Core/Unicode.h"
#include "Engine/Storage/Sql/DatabaseError.h"

#include <cstring>
#include <sqlite3.h>

namespace vimo {

// Everything is reset and both hooks are in place before the loader starts, so no write can slip
// past it. An earlier loader must have gone through stopSearchIndex() first: assigning to a
// std::thread that is still joinable terminates the process.
void HistoryStore::startSearchIndex() {
    search_.index = std::make_unique<HistorySearchIndex>();
    search_.index->setFullTextProbeLimit(search_.probeLimit.load());
    search_.changed.clear();
    search_.pending.clear();
    search_.stop = false;
    search_.state = IndexState::loading;
    pool_->withWriter([this](SqlConnection& db) {
        // SQLite calls this in the middle of a statement and forbids using the connection here, so
        // it only notes the id. It isn't called for a DELETE without WHERE that empties a whole
        // table, so item rows need a condition when they are deleted.
        sqlite3_update_hook(
            db.handle(),
            [](void* self, int, const char*, const char* table, sqlite3_int64 rowid) {
                if (std::strcmp(table, "item") == 0)
                    static_cast<HistoryStore*>(self)->search_.changed.insert(rowid);
            },
            this);
    });
    // The first callback passes the noted ids on after a commit; the second drops them without
    // touching the index.
    pool_->setWriteHooks({[this](SqlConnection& db) { onWriteCommitted(db); }, [this] { search_.changed.clear(); }});
    // The generation is captured now, so that a later recover() refers to the database this loader
    // was started for, even if generation_ has moved on.
    search_.loader = std::thread([this, generation = generation_] { loadSearchIndex(generation); });
}

void HistoryStore::stopSearchIndex() noexcept {
    search_.stop = true;
    // The retired thread comes first so that it is joined before the loader may be moved into its
    // place; moving into a joinable std::thread would terminate the process. A thread can't join
    // itself, hence the id check.
    for (std::thread* t : {&search_.retired, &search_.loader}) {
        if (!t->joinable())
            continue;
        if (t->get_id() != std::this_thread::get_id())
            t->join();
        else if (t == &search_.loader)
            search_.retired = std::move(*t); // the loader itself is replacing the database; joined next time
    }
}

// Loads from a read snapshot, then catches up under the writer's lock, then announces the result.
// Exceptions are logged and leave the index off. Corruption met in either step leads to recover(),
// which is called only after the shared databaseLock_ has been released.
void HistoryStore::loadSearchIndex(quint64 generation) noexcept {
    bool damaged = false;
    auto note = [&](const char* what, const std::exception& e) {
        const auto* error = dynamic_cast<const DatabaseError*>(&e);
        // Once set it stays set, so a later ordinary error can't hide earlier corruption.
        damaged = damaged || (error && error->isCorruption());
        qCWarning(lcStorage) << what << e.what();
    };
    {
        std::shared_lock hold(databaseLock_);
        bool loaded = false;
        try {
            loaded = pool_->read([this](SqlConnection& db) {
                const bool done = search_.index->load(db, search_.stop);
                // Called inside the read, while its snapshot is still open.
                if (search_.indexLoaded)
                    search_.indexLoaded();
                return done;
            });
        } catch (const std::exception& e) {
            note("The search index could not be loaded; searches use the database alone:", e);
        }
        // The long snapshot just ended is what kept the log from being cut: text deleted or made secret while the
        // index loaded leaves the log before the index counts as loaded.
        pool_->settleOwedFold();
        // Under the writer's lock no write commits, so the items written while loading are caught up exactly once.
        pool_->withWriter([&](SqlConnection& db) {
            IndexState next = IndexState::off;
            if (loaded) {
                try {
                    // If item 7 is written during loading, the snapshot lacks the change but
                    // onWriteCommitted() has put 7 in pending, and it is reread here. Only then
                    // may the state become ready.
                    search_.index->refresh(db, search_.pending);
                    next = IndexState::ready;
                } catch (const std::exception& e) {
                    note("The search index could not catch up; searches use the database alone:", e);
                }
            }
            search_.pending.clear();
            // Changing the state under this mutex keeps waitForSearchIndex() from testing the old
            // state and going to sleep just after the notification.
            std::lock_guard lock(search_.loadedMutex);
            search_.state = next;
        });
    }
    search_.loaded.notify_all();
    if (!damaged || search_.stop)
        return;
    try {
        recover(generation, false);
    } catch (const std::exception& e) {
        qCCritical(lcStorage) << "The damaged history could not be replaced:" << e.what();
    }
}

// Runs with the writer after a commit. As it is noexcept, a failed refresh can't reach the caller;
// it shows only as a state change and a log line.
void HistoryStore::onWriteCommitted(SqlConnection& writer) noexcept {
    if (search_.changed.isEmpty())
        return;
    QSet<qint64> ids;
    // Empties the shared set before the refresh, so the next write starts with a clean list even
    // if this one fails.
    ids.swap(search_.changed);
    switch (search_.state.load()) {
    case IndexState::loading:
        search_.pending.unite(ids);
        return;
    case IndexState::off:
        return;
    case IndexState::ready:
        break;
    }
    try {
        search_.index->refresh(writer, ids);
    } catch (const std::exception& e) {
        // A stale index would hide items; the database alone answers from now on.
        search_.state = IndexState::off;
        qCWarning(lcStorage) << "The search index fell behind a write; searches use the database alone:" << e.what();
        // Corruption is only flagged here, not handled in the middle of the write.
        if (const auto* error = dynamic_cast<const DatabaseError*>(&e); error && error->isCorruption())
            corruptionSeen_ = true;
    }
}

// Blocks while the index is loading. False means that loading failed or was stopped, or that the
// index was turned off, and searches still work through SQL.
bool HistoryStore::waitForSearchIndex() {
    std::unique_lock lock(search_.loadedMutex);
    search_.loaded.wait(lock, [this] { return search_.state.load() != IndexState::loading; });
    return search_.state.load() == IndexState::ready;
}

void HistoryStore::setFullTextProbeLimit(int matches) {
    std::shared_lock hold(databaseLock_);
    // Kept outside the index as well, because startSearchIndex() builds a new one and must give it
    // the same limit.
    search_.probeLimit = matches;
    search_.index->setFullTextProbeLimit(matches);
}

bool HistoryStore::searchIndexReady() const {
    return search_.state.load() == IndexState::ready;
}

HistoryStore::SearchIndexFigures HistoryStore::searchIndexFigures() const {
    std::shared_lock hold(databaseLock_);
    const auto s = search_.index->stats();
    return {s.items, s.grams, s.denseGrams, s.bytes};
}

QList<ClipItem> HistoryStore::items(const SearchQuery& query, int limit) {
    if (limit < 1)
        return {};
    const HistorySearch::Plan plan = HistorySearch::plan(query);
    return onDatabase([&] {
        if (search_.state.load() == IndexState::ready)
            return pool_->read(
                [&](SqlConnection& db) { return search_.index->search(db, plan, limit, Date::systemNow()); });
        return pool_->read([&](SqlConnection& db) {
            QStringList names;
            // App names are needed only for a query that filters by app; other queries skip the
            // lookup and pass a null pointer.
            if (query.app)
                names = knownAppNames(db);
            return HistorySearch::run(db, query, limit, Date::systemNow(), directMatchLimit_.load(),
                                      query.app ? &names : nullptr);
        });
    });
}

// Returns the cached names, or reads them once and fills the cache. The mutex is free during the
// SELECT, so noteAppName() can add names meanwhile. If the snapshot gives A while B is being
// noted, the merge below returns A and B.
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
    // Until the cache is filled, names go to a separate list. Putting them in appNames_ would make
    // knownAppNames() take a partial list for the complete one and skip the SELECT.
    QStringList& list = appNames_ ? *appNames_ : appNamesBeforeLoad_;
    if (!list.contains(*name))
        list.append(*name);
}

QList<ClipItem> HistoryStore::referenceItems(const SearchQuery& query, int limit) {
    if (limit < 1)
        return {};
    return onDatabase([&] {
        return pool_->read(
            [&](SqlConnection& db) { return HistorySearch::reference(db, query, limit, Date::systemNow()); });
    });
}

QList<ClipRepresentation> HistoryStore::representations(qint64 itemID) {
    return onDatabase([&] {
        return pool_->read([&](SqlConnection& db) -> QList<ClipRepresentation> {
            // An expired item yields nothing even while its row awaits the purge. The check and
            // the load share one read, so they see the same state of the item.
            auto st = db.prepare(QStringLiteral("SELECT EXISTS(SELECT 1 FROM item WHERE id = ? AND "
                                                "(expires_at IS NULL OR expires_at > ?))"));
            st.bind(1, itemID).bind(2, Date::systemNow().secondsSince1970);
            if (!st.step() || st.int64(0) == 0)
                return {};
            return loadRepresentations(db, itemID);
        });
    });
}

HistoryStats HistoryStore::stats() {
    return onDatabase([&] {
        return pool_->read([](SqlConnection& db) {
            // The comparison gives 1 or 0, so its SUM counts the images. SUM over an empty table
            // is NULL, which COALESCE turns into 0. The aliases must match the names read below.
            auto st =
                db.prepare(QStringLiteral("SELECT COUNT(*) AS items, COALESCE(SUM(kind = 'image'), 0) AS images,\n"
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
    });
}

bool HistoryStore::isAllowlisted(const QString& contentHash) {
    return onDatabase([&] {
        return pool_->read([&](SqlConnection& db) {
            auto st = db.prepare(QStringLiteral("SELECT EXISTS(SELECT 1 FROM allowlist WHERE content_hash = ?)"));
            st.bind(1, contentHash);
            return st.step() && st.int64(0) != 0;
        });
    });
}

int HistoryStore::allowlistCount() {
    return onDatabase([&] {
        return pool_->read([](SqlConnection& db) {
            auto st = db.prepare(QStringLiteral("SELECT COUNT(*) FROM allowlist"));
            return st.step() ? int(st.int64(0)) : 0;
        });
    });
}

int HistoryStore::resetAllowlist() {
    return onDatabase([&] {
        return pool_->write([](SqlConnection& db) {
            db.execute(QStringLiteral("DELETE FROM allowlist"));
            return db.changes();
        });
    });
}

// Returns the first line that isn't blank, trimmed and cut to 300, or nothing if there is none.
// For "\r\nHi" the first line is empty, the break is skipped as a unit and "Hi" is returned.
std::optional<QString> HistoryStore::titleLine(const QString& text) {
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && !unicode::isNewline(text[end].unicode()))
            ++end;
        const QString line = HistorySearch::trimmedHorizontal(text.mid(start, end - start));
        if (!line.isEmpty())
            return unicode::graphemePrefix(line, 300);
        // Leaving here when the text has ended also protects text[end] below from reading past the
        // end.
        if (end >= n)
            break;
        start = end + ((text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n')) ? 2 : 1);
    }
    return std::nullopt;
}

} // namespace vimo
