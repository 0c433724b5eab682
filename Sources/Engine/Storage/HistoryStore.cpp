/*
 * Keeps the clipboard history in a SQLite database beside a folder of blob files, with sensitive
 * payloads sealed through the vault. A new clip goes through one write transaction that finds its
 * content hash and then inserts, bumps or merely counts it; files that lost their last row are
 * removed after the commit. Public operations run inside onDatabase, which may replace a damaged
 * database and run the same work a second time, so that work must start from fresh local state.
 * Removing text marks a purge as pending, and purgeSteps later merges it out of the full-text
 * index and folds the log.
 */
#include "Engine/Storage/HistoryStore.h"

#include "Core/Logging.h"
#include "Core/Unicode.h"
#include "Engine/Storage/HistoryDatabase.h"
#include "Engine/Storage/HistorySearch.h"
#include "Engine/Storage/HistorySearchIndex.h"
#include "Engine/Storage/Sql/DatabaseError.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace vimo {

namespace {
// Measured on the unsealed bytes and inclusive: a flavour of exactly 262144 bytes stays in its
// row, one byte more goes to a blob file.
constexpr qsizetype kInlineLimit = 262144;
constexpr qsizetype kStoredTextLimit = 65536;
// Turns "inline" into "encrypted_inline" and "blob" into "encrypted_blob". Reading relies on this
// prefix alone to know that a payload needs the vault, so changing it would hand out existing
// sealed rows still sealed.
const QString kEncryptedPrefix = QStringLiteral("encrypted_");

// Bounds what the search text column holds. A text of 70000 UTF-16 units made of surrogate pairs
// is 35000 characters at most, so it passes through the cut and comes back whole.
std::optional<QString> storedText(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    // The cut is in characters; a text no longer than the limit in UTF-16 units cannot be over it.
    if (text->size() <= kStoredTextLimit)
        return text;
    return unicode::graphemePrefix(*text, kStoredTextLimit);
}

// The file's existence is the whole message; nothing reads its content.
QString markerPath(const QString& directory) {
    return directory + QStringLiteral("/vimo.text-purge-pending");
}
} // namespace

// itemFromRow looks columns up by name, so a column it reads must be listed here, while their
// order does not matter to it. The search_text column is not listed, so fetched items do not carry
// it.
const char* HistoryStore::itemColumns() {
    return "id, content_hash, kind, title, source_bundle_id, source_app_name, from_remote_device, copy_count, "
           "first_copied_at, last_copied_at, is_pinned, pin_order, is_sensitive, secret_kinds, expires_at, "
           "total_bytes, image_width, image_height, ocr_text";
}

HistoryStore::HistoryStore(const QString& directory, Vaulting& vault, const DateProviding& dateProvider,
                           QObject* parent)
    : HistoryStore(directory, vault, dateProvider, {}, parent) {}

HistoryStore::HistoryStore(const QString& directory, Vaulting& vault, const DateProviding& dateProvider,
                           IndexLoadedHook indexLoaded, QObject* parent)
    : HistoryStoring(parent), directory_(directory), vault_(vault), dateProvider_(dateProvider),
      directMatchLimit_(HistorySearch::kDirectMatchLimit) {
    search_.indexLoaded = std::move(indexLoaded);
    auto opened = HistoryDatabase::open(directory_, dateProvider_);
    pool_ = std::move(opened.pool);
    corruptBackupURL_ = opened.corruptBackup;
    blobs_ = std::make_unique<BlobStore>(directory_ + QStringLiteral("/Blobs"));
    try {
        // Needs both the pool and the blob folder, and runs before the search index starts, so a
        // replacement here has no loader to stop.
        sweepOrphanedBlobs();
    } catch (const DatabaseError& error) {
        // Damage past the tables' first pages, met by the sweep: the same recovery as at open.
        if (!error.isCorruption())
            throw;
        replaceDamagedDatabase();
    }
    HistoryDatabase::hardenPermissions(directory_);
    // Read after a possible replacement, which deletes the marker: a fresh database has no old
    // text to purge.
    if (QFile::exists(markerPath(directory_)))
        purge_.pending = true;
    startSearchIndex();
}

HistoryStore::~HistoryStore() {
    // A replacement the loader started finishes first (and starts a loader of its own, stopped here).
    std::lock_guard serial(recoveryMutex_);
    // The loader ends before the hooks come off and the pool is let go.
    stopSearchIndex();
    if (pool_) {
        // The pool is held by a shared pointer and can outlive this object, so callbacks into the
        // store are taken off both the pool and the writer's SQLite handle.
        pool_->setWriteHooks({});
        pool_->withWriter([](SqlConnection& db) { sqlite3_update_hook(db.handle(), nullptr, nullptr); });
    }
}

std::optional<QString> HistoryStore::corruptBackupURL() const {
    std::shared_lock hold(databaseLock_);
    return corruptBackupURL_;
}

// MARK: - Recovery

void HistoryStore::recover(quint64 generation, bool waitForOthers) {
    // Lock order is recoveryMutex_ first, then databaseLock_. The caller must not hold
    // databaseLock_ itself, since it is taken alone further down.
    std::unique_lock serial(recoveryMutex_, std::defer_lock);
    if (!waitForOthers && !serial.try_lock())
        return;
    if (!serial.owns_lock())
        serial.lock();
    {
        std::shared_lock hold(databaseLock_);
        // Two operations may both fail on generation 3. The first replaces the file and makes it
        // 4; the second sees 4 and returns, so the fresh history is not thrown away. With no pool
        // the earlier replacement failed, and it is tried again whatever the number.
        if (generation_ != generation && pool_)
            return; // replaced by whoever met the damage first
    }
    stopSearchIndex();
    {
        std::unique_lock alone(databaseLock_);
        replaceDamagedDatabase();
        startSearchIndex();
    }
    // Released before the signal, because a directly connected slot may call back into the store
    // and end up here again on the same thread.
    serial.unlock();
    emit historyWasReset();
}

// When startAfresh throws, pool_ stays empty and generation_ keeps its number. The next operation
// then finds no pool and comes back through recover.
void HistoryStore::replaceDamagedDatabase() {
    const QString file = directory_ + QLatin1Char('/') + QLatin1String(HistoryDatabase::fileName);
    // Every connection closes before its file moves: a connection closed later would delete the new file's log.
    pool_.reset();
    auto opened = HistoryDatabase::startAfresh(file, dateProvider_.now());
    pool_ = std::move(opened.pool);
    corruptBackupURL_ = opened.corruptBackup;
    ++generation_;
    // The blob folder went with the damaged file; its deleted text and application names too.
    blobs_ = std::make_unique<BlobStore>(directory_ + QStringLiteral("/Blobs"));
    {
        // The merge progress belonged to the old file's index. Carried over, it would continue a
        // merge that the new database has not begun.
        std::lock_guard lock(purge_.mutex);
        purge_.pending = false;
        purge_.mergeRunning = false;
        purge_.needsCheckpoint = false;
        setPurgeMarker(false);
    }
    std::lock_guard lock(appNamesMutex_);
    // An empty optional means "not read yet", so the names are read again from the new database.
    appNames_.reset();
    appNamesBeforeLoad_.clear();
}

int HistoryStore::sweepOrphanedBlobs() {
    // A write transaction although it only reads rows: blob files are written inside write
    // transactions too, so no new file can appear between listing the names and sweeping, and be
    // swept as an orphan.
    return pool_->write([&](SqlConnection& db) {
        QSet<QString> keep;
        auto st =
            db.prepare(QStringLiteral("SELECT DISTINCT blob_path FROM representation WHERE blob_path IS NOT NULL"));
        while (st.step())
            keep.insert(st.text(0));
        return blobs_->sweep(keep);
    });
}

std::optional<ClipItem> HistoryStore::fetchItem(SqlConnection& db, qint64 id) {
    auto st = db.prepare(QStringLiteral("SELECT %1 FROM item WHERE id = ?").arg(QLatin1String(itemColumns())));
    st.bind(1, id);
    if (!st.step())
        return std::nullopt;
    return itemFromRow(st);
}

// For a row that the current transaction has just written or found. A miss is thrown, so callers
// need not handle an absent item.
ClipItem HistoryStore::requireItem(SqlConnection& db, qint64 id) {
    if (auto item = fetchItem(db, id))
        return *item;
    throw DatabaseError(SQLITE_ERROR, QStringLiteral("item %1 vanished inside its own transaction").arg(id));
}

// Two kinds a and b become ["a","b"], and an empty list becomes [], the same value the insert
// stores for items that are not sensitive.
QString HistoryStore::encodeKinds(const QList<QString>& kinds) {
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(kinds)).toJson(QJsonDocument::Compact);
    return json.isEmpty() ? QStringLiteral("[]") : QString::fromUtf8(json);
}

// All or nothing: null, malformed JSON, a non-array or one element that is not a string gives an
// empty list. ["a",1] yields no kinds, not just a.
QList<QString> HistoryStore::decodeKinds(const std::optional<QString>& json) {
    if (!json)
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    QList<QString> kinds;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isString())
            return {};
        kinds.append(v.toString());
    }
    return kinds;
}

// Shows a quarter of the title, at most four characters, then four bullets whatever the length.
// Ten characters show two (10 / 4), forty show four, and three or fewer show none, so a short
// title is not given away.
QString HistoryStore::maskedTitle(const QString& title) {
    const qsizetype n = unicode::graphemeCount(title);
    return unicode::graphemePrefix(title, std::min<qsizetype>(n / 4, 4)) + QString(4, QChar(0x2022));
}

ClipItem HistoryStore::itemFromRow(const SqlStatement& row) {
    ClipItem item;
    item.id = row.int64("id");
    item.contentHash = row.text("content_hash");
    // A kind this build does not know is read as text, so the row still loads.
    item.kind = clipKindFromRawValue(row.text("kind")).value_or(ClipKind::text);
    item.title = row.text("title");
    item.sourceBundleID = row.optionalText("source_bundle_id");
    item.sourceAppName = row.optionalText("source_app_name");
    item.fromRemoteDevice = row.int64("from_remote_device") != 0;
    item.copyCount = row.int64("copy_count");
    item.firstCopiedAt = Date{row.real("first_copied_at")};
    item.lastCopiedAt = Date{row.real("last_copied_at")};
    item.isPinned = row.int64("is_pinned") != 0;
    item.pinOrder = row.optionalInt64("pin_order");
    item.isSensitive = row.int64("is_sensitive") != 0;
    item.secretKinds = decodeKinds(row.optionalText("secret_kinds"));
    if (auto e = row.optionalReal("expires_at"))
        item.expiresAt = Date{*e};
    item.totalBytes = row.int64("total_bytes");
    item.imageWidth = row.optionalInt64("image_width");
    item.imageHeight = row.optionalInt64("image_height");
    item.ocrText = row.optionalText("ocr_text");
    return item;
}

// MARK: - Upsert

UpsertOutcome HistoryStore::upsert(const NewClip& clip, Date now, double echoWindowSeconds) {
    bool upgraded = false;
    const UpsertOutcome outcome = onDatabase([&] {
        Garbage garbage;
        // Set back on each run: the first run may have upgraded the item before it met damage, and
        // that was on the file now moved aside.
        upgraded = false;
        UpsertOutcome stored = upsertIn(clip, now, echoWindowSeconds, garbage, upgraded);
        // Of the paths through upsertIn, only the upgrade removes indexed text and leaves garbage.
        // The cleanup comes after the commit, and the fold takes the former clear pages out of the
        // log.
        if (upgraded) {
            noteTextRemoved();
            finishWrite(garbage, true);
        }
        return stored;
    });
    // A plain echo raises the count silently. One that also made the item sensitive changed its
    // title, so it is announced.
    if (outcome.kind != UpsertOutcome::Kind::echo || upgraded)
        emit didChange();
    return outcome;
}

UpsertOutcome HistoryStore::upsertIn(const NewClip& clip, Date now, double echoWindowSeconds, Garbage& garbage,
                                     bool& upgraded) {
    return pool_->write([&](SqlConnection& db) -> UpsertOutcome {
        // Before the commit, so no reader can see the row without its name in the filter's list.
        noteAppName(clip.sourceAppName);
        auto find =
            db.prepare(QStringLiteral("SELECT %1 FROM item WHERE content_hash = ?").arg(QLatin1String(itemColumns())));
        find.bind(1, clip.contentHash);
        if (find.step()) {
            const ClipItem stored = itemFromRow(find);
            // The row is already copied into stored, so the read can end before the same table is
            // written.
            find.reset();
            // A repeat that is now known to be secret must not leave the clear copy behind.
            if (clip.isSensitive && !stored.isSensitive) {
                upgradeToSensitive(db, stored, clip.title, clip.secretKinds, clip.expiresAt, garbage);
                upgraded = true;
            }
            // With a window of 2 seconds, 1.5 is an echo and keeps last_copied_at, while 3 or -5
            // is a bump that sets it to now, even when that is earlier than the stored time.
            const double elapsed = now.secondsSince(stored.lastCopiedAt);
            // Only a re-copy shortly after, forwards in time, is an echo: a clock set back must not swallow copies.
            if (elapsed >= 0 && elapsed <= echoWindowSeconds) {
                db.prepare(QStringLiteral("UPDATE item SET copy_count = copy_count + 1 WHERE id = ?"))
                    .bind(1, stored.id)
                    .run();
                return UpsertOutcome::echo(requireItem(db, stored.id));
            }
            // Starts from the expiry read before any upgrade. A sensitive repeat with an expiry of
            // its own replaces it; a repeat without one, or one that is not sensitive, keeps it.
            std::optional<double> expiry =
                stored.expiresAt ? std::optional<double>(stored.expiresAt->secondsSince1970) : std::nullopt;
            if (clip.isSensitive && (stored.isSensitive || upgraded)) {
                if (clip.expiresAt)
                    expiry = clip.expiresAt->secondsSince1970;
            }
            // COALESCE keeps the known application when the repeat does not name one.
            auto bump = db.prepare(QStringLiteral("UPDATE item SET copy_count = copy_count + 1, last_copied_at = ?, "
                                                  "expires_at = ?,\n"
                                                  "source_bundle_id = COALESCE(?, source_bundle_id),\n"
                                                  "source_app_name = COALESCE(?, source_app_name)\n"
                                                  "WHERE id = ?"));
            bump.bind(1, now.secondsSince1970)
                .bind(2, expiry)
                .bind(3, clip.sourceBundleID)
                .bind(4, clip.sourceAppName)
                .bind(5, stored.id)
                .run();
            return UpsertOutcome::bumped(requireItem(db, stored.id));
        }
        find.reset();

        auto insert = db.prepare(QStringLiteral(
            "INSERT INTO item (content_hash, kind, title, search_text, source_bundle_id, source_app_name, "
            "from_remote_device, copy_count, first_copied_at, last_copied_at, is_pinned, is_sensitive, secret_kinds, "
            "expires_at, total_bytes, image_width, image_height) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?, 0, ?, ?, ?, ?, ?, ?)"));
        // A sensitive clip gets no search text, so its content does not reach the search column.
        // Kinds and expiry are kept for sensitive clips alone; otherwise they are stored as [] and
        // null.
        insert.bind(1, clip.contentHash)
            .bind(2, rawValue(clip.kind))
            .bind(3, clip.title)
            .bind(4, clip.isSensitive ? std::nullopt : storedText(clip.searchText))
            .bind(5, clip.sourceBundleID)
            .bind(6, clip.sourceAppName)
            .bind(7, clip.fromRemoteDevice)
            .bind(8, now.secondsSince1970)
            .bind(9, now.secondsSince1970)
            .bind(10, clip.isSensitive)
            .bind(11, clip.isSensitive ? encodeKinds(clip.secretKinds) : QStringLiteral("[]"))
            .bind(12, clip.isSensitive && clip.expiresAt ? std::optional<double>(clip.expiresAt->secondsSince1970)
                                                         : std::nullopt)
            .bind(13, clip.totalBytes())
            .bind(14, clip.imageWidth)
            .bind(15, clip.imageHeight)
            .run();
        const qint64 id = db.lastInsertRowId();
        // The representations refer to the item by its id, which exists only after the insert.
        storeRepresentations(clip.representations, id, clip.isSensitive, db);
        return UpsertOutcome::inserted(requireItem(db, id));
    });
}

void HistoryStore::upgradeToSensitive(SqlConnection& db, const ClipItem& item, const QString& title,
                                      const QList<QString>& kinds, std::optional<Date> expiresAt, Garbage& garbage) {
    // Order matters here. The payloads and blob names are read before their rows go, and the old
    // names are checked only after the sealed copies are stored, so a file that another item still
    // uses is kept. A missing expiry clears the old one.
    const QList<ClipRepresentation> plain = loadRepresentations(db, item.id);
    const QStringList oldPaths = blobPaths(db, {item.id});
    db.prepare(QStringLiteral("DELETE FROM representation WHERE item_id = ?")).bind(1, item.id).run();
    storeRepresentations(plain, item.id, true, db);
    collectUnreferenced(oldPaths, db, garbage);
    db.prepare(QStringLiteral("UPDATE item SET is_sensitive = 1, secret_kinds = ?, expires_at = ?, title = ?,\n"
                              "search_text = NULL, ocr_text = NULL\n"
                              "WHERE id = ?"))
        .bind(1, encodeKinds(kinds))
        .bind(2, expiresAt ? std::optional<double>(expiresAt->secondsSince1970) : std::nullopt)
        .bind(3, title)
        .bind(4, item.id)
        .run();
}

// MARK: - Representations and blobs

void HistoryStore::storeRepresentations(const QList<ClipRepresentation>& reps, qint64 itemID, bool encrypted,
                                        SqlConnection& db) {
    if (reps.isEmpty())
        return;
    auto insert = db.prepare(QStringLiteral("INSERT INTO representation (item_id, uti, storage, data, blob_path, "
                                            "byte_size, priority)\nVALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (const ClipRepresentation& rep : reps) {
        // Sealing may change the length, so both the choice of storage and byte_size below go by
        // the plain data.
        const QByteArray payload = encrypted ? vault_.seal(rep.data) : rep.data;
        const bool inlineStorage = rep.data.size() <= kInlineLimit;
        QString storage = inlineStorage ? QStringLiteral("inline") : QStringLiteral("blob");
        if (encrypted)
            storage.prepend(kEncryptedPrefix);
        insert.reset();
        insert.bind(1, itemID).bind(2, rep.uti).bind(3, storage);
        if (inlineStorage) {
            insert.bind(4, payload).bindNull(5);
        } else {
            // The file is written before the transaction commits. After a rollback no row names
            // it, and the sweep at the next open removes it.
            insert.bindNull(4).bind(5, blobs_->write(payload, rep.uti));
        }
        insert.bind(6, qint64(rep.data.size())).bind(7, rep.priority).run();
    }
}

QList<ClipRepresentation> HistoryStore::loadRepresentations(SqlConnection& db, qint64 itemID) {
    // Lower priority numbers come first, and equal ones keep the order in which they were
    // inserted.
    auto st = db.prepare(QStringLiteral("SELECT uti, storage, data, blob_path, priority FROM representation\n"
                                        "WHERE item_id = ? ORDER BY priority, id"));
    st.bind(1, itemID);
    QList<ClipRepresentation> reps;
    while (st.step()) {
        QByteArray payload;
        // The place of the payload follows from which column is filled; the storage word is
        // consulted only for sealing. A row with neither column filled is left out.
        if (!st.isNull("blob_path")) {
            const auto bytes = blobs_->read(st.text("blob_path"));
            if (!bytes)
                continue; // not a plain name inside Blobs/, or the file is gone
            payload = *bytes;
        } else if (st.isNull("data")) {
            continue;
        } else {
            payload = st.blob("data");
        }
        if (st.text("storage").startsWith(kEncryptedPrefix))
            payload = vault_.open(payload);
        reps.append(ClipRepresentation{st.text("uti"), payload, st.int64("priority")});
    }
    return reps;
}

QStringList HistoryStore::blobPaths(SqlConnection& db, const QList<qint64>& itemIDs) {
    QStringList paths;
    // Batches keep the number of bound values per statement bounded: 1200 ids run as 500, 500 and
    // 200. DISTINCT works within one batch, so a file shared across batches is filtered again
    // while collecting.
    for (qsizetype start = 0; start < itemIDs.size(); start += 500) {
        const qsizetype n = std::min<qsizetype>(500, itemIDs.size() - start);
        QStringList marks(n, QStringLiteral("?"));
        auto st = db.prepare(QStringLiteral("SELECT DISTINCT blob_path FROM representation\n"
                                            "WHERE blob_path IS NOT NULL AND item_id IN (%1)")
                                 .arg(marks.join(QLatin1Char(','))));
        for (qsizetype i = 0; i < n; ++i)
            st.bind(int(i + 1), itemIDs[start + i]);
        while (st.step()) {
            const QString p = st.text(0);
            if (!paths.contains(p))
                paths.append(p);
        }
    }
    return paths;
}

// Call it after the rows are deleted and in the same transaction, or the files still count as
// used. It only notes names: deleting files here would leave rows without their blobs if the
// transaction rolled back.
void HistoryStore::collectUnreferenced(const QStringList& candidates, SqlConnection& db, Garbage& garbage) {
    if (candidates.isEmpty())
        return;
    auto st = db.prepare(QStringLiteral("SELECT EXISTS(SELECT 1 FROM representation WHERE blob_path = ?)"));
    for (const QString& path : candidates) {
        st.reset();
        st.bind(1, path);
        if (st.step() && st.int64(0) == 0)
            garbage.add(path);
    }
}

// Runs after the commit, so a failure must not make the finished write look failed and is
// swallowed. A blob left behind is swept at the next open. The two parts are guarded separately,
// so trouble with the files does not stop the fold.
void HistoryStore::finishWrite(const Garbage& garbage, bool foldWAL) noexcept {
    if (!garbage.paths.isEmpty()) {
        try {
            // The check and the removal share one write transaction, which keeps another writer
            // from adding a reference between them.
            pool_->write([&](SqlConnection& db) {
                auto st = db.prepare(QStringLiteral("SELECT EXISTS(SELECT 1 FROM representation WHERE blob_path = ?)"));
                for (const QString& path : garbage.paths) {
                    st.reset();
                    st.bind(1, path);
                    // A write committed in between may have referenced the same content again.
                    if (st.step() && st.int64(0) == 0)
                        blobs_->remove(path);
                }
            });
        } catch (...) {
        }
    }
    if (foldWAL) {
        try {
            foldWriteAheadLog();
        } catch (...) {
        }
    }
}

bool HistoryStore::foldWriteAheadLog() {
    return pool_->foldLog();
}

// MARK: - Deleted text

void HistoryStore::noteTextRemoved() {
    // A merge in progress compares this number with the one it began with, and so learns that
    // newer deletions are not covered.
    purge_.generation.fetch_add(1);
    // The exchange lets only the call that turns pending on create the marker; further removals
    // cost no file access.
    if (!purge_.pending.exchange(true))
        setPurgeMarker(true);
}

void HistoryStore::setPurgeMarker(bool present) {
    const QByteArray path = QFile::encodeName(markerPath(directory_));
    if (present) {
        // O_NOFOLLOW refuses a symbolic link in the marker's place, and an existing marker is
        // simply opened again.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
            ::close(fd);
    } else {
        ::unlink(path.constData());
    }
}

HistoryStore::TextPurgeStatus HistoryStore::purgeDeletedText(Clock& clock, double budgetSeconds, int pagesPerStep) {
    // After a replacement the second run finds the purge state cleared, and has nothing to merge
    // unless text was removed since.
    return onDatabase([&] { return purgeSteps(clock, budgetSeconds, pagesPerStep); });
}

HistoryStore::TextPurgeStatus HistoryStore::purgeSteps(Clock& clock, double budgetSeconds, int pagesPerStep) {
    // The merge progress lives in purge_ and outlasts the call, so a later call resumes where the
    // budget ended this one. The lock keeps two calls from interleaving their steps.
    std::lock_guard lock(purge_.mutex);
    TextPurgeStatus status;
    const double start = clock.now();
    // The sign carries meaning to the merge command, so zero or a negative count must not get
    // through.
    pagesPerStep = std::max(1, pagesPerStep);
    while (purge_.pending.load()) {
        // The first step runs even with a budget of zero, so repeated calls still make progress. A
        // step under way is not interrupted and can overrun the budget.
        if (status.steps > 0 && clock.now() - start >= budgetSeconds)
            break;
        if (!purge_.needsCheckpoint) {
            if (!purge_.mergeRunning) {
                // Taken before the merge starts, so text removed from here on counts as newer than
                // the merge.
                purge_.mergeGeneration = purge_.generation.load();
                purge_.mergeRunning = true;
                // A negative count puts every segment on one level, so the merge ends in one segment without the
                // deleted entries; later steps continue that merge and leave segments written meanwhile alone.
                pool_->writeWithoutTransaction([&](SqlConnection& db) {
                    db.prepare(QStringLiteral("INSERT INTO item_fts(item_fts, rank) VALUES('merge', ?)"))
                        .bind(1, qint64(-pagesPerStep))
                        .run();
                });
                ++status.steps;
                continue;
            }
            const bool worked = pool_->writeWithoutTransaction([&](SqlConnection& db) {
                const qint64 before = db.totalChanges();
                db.prepare(QStringLiteral("INSERT INTO item_fts(item_fts, rank) VALUES('merge', ?)"))
                    .bind(1, qint64(pagesPerStep))
                    .run();
                // FTS5 reports a merge that did something by at least two changes. A difference of
                // 1 means nothing was left to merge.
                return db.totalChanges() - before >= 2;
            });
            ++status.steps;
            if (worked)
                continue;
            purge_.mergeRunning = false;
            // Started at generation 7 and now at 8: the loop begins a new merge, this time
            // recording 8.
            if (purge_.generation.load() != purge_.mergeGeneration)
                continue; // text removed while merging sits in newer segments: merge again
            // Remembered across calls, so when a reader blocks the fold, the next call retries
            // just the fold and not the merge.
            purge_.needsCheckpoint = true;
        }
        // The old pages also live in the write-ahead log until it is folded back and cut to zero.
        const bool folded = foldWriteAheadLog();
        ++status.steps;
        if (!folded)
            break; // a reader holds an old snapshot; try again next time
        purge_.needsCheckpoint = false;
        // Text removed after the merge ended, for instance during the fold, leaves the numbers
        // unequal. Pending and the marker then stay, and the loop starts another merge.
        if (purge_.generation.load() == purge_.mergeGeneration) {
            purge_.pending = false;
            setPurgeMarker(false);
        }
    }
    // Still true when the budget ran out or a reader held up the fold; the caller is expected to
    // call again.
    status.pending = purge_.pending.load();
    return status;
}

} // namespace vimo
