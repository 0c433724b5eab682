/*
 * Deletes, pins, expires and trims clipboard items, and moves them into and out of the sensitive
 * state. Deletions share one path: a chooser picks ids inside a write transaction, deleteItemsIn()
 * removes them and collects the blob paths they leave behind, and deleteAndFinish() hands that
 * garbage to finishWrite() once the write is over. Public methods emit didChange only after
 * onDatabase() has returned, and only if something happened, because directly connected slots may
 * call straight back into the store, as RetentionManager does with nextExpiry().
 */
#include "Engine/Storage/HistoryStore.h"

#include "Core/Unicode.h"
#include "Engine/Storage/Sql/DatabaseError.h"

#include <QSet>
#include <QStringDecoder>

namespace vimo {

namespace {
// Compared with QString::size(), so it counts UTF-16 code units, not bytes or visible characters.
// A text of exactly 65536 units is kept whole.
constexpr qsizetype kStoredTextLimit = 65536;

QString storedText(const QString& text) {
    return text.size() <= kStoredTextLimit ? text : unicode::graphemePrefix(text, kStoredTextLimit);
}

// Gathers every id before returning, so the SELECT is finished by the time the caller starts
// deleting the rows it walked over. The optional argument goes to the first placeholder; SQL
// without a placeholder must be called without it.
QList<qint64> selectIDs(SqlConnection& db, const QString& sql, std::optional<double> arg = std::nullopt) {
    auto st = db.prepare(sql);
    if (arg)
        st.bind(1, *arg);
    QList<qint64> ids;
    while (st.step())
        ids.append(st.int64(0));
    return ids;
}
} // namespace

// Must run inside a write. Returns the number of item rows really deleted, so ids without a row
// add nothing to the total.
int HistoryStore::deleteItemsIn(SqlConnection& db, const QList<qint64>& ids, Garbage& garbage) {
    int total = 0;
    // Chunks keep the number of placeholders in one statement bounded: 1200 ids become statements
    // of 500, 500 and 200.
    for (qsizetype start = 0; start < ids.size(); start += 500) {
        const QList<qint64> chunk = ids.mid(start, 500);
        // The paths have to be read before the DELETE, while the items still lead to them.
        // collectUnreferenced() must come after it, so that it judges the paths against what is
        // left in the database.
        const QStringList paths = blobPaths(db, chunk);
        auto st = db.prepare(QStringLiteral("DELETE FROM item WHERE id IN (%1)")
                                 .arg(QStringList(chunk.size(), QStringLiteral("?")).join(QLatin1Char(','))));
        for (qsizetype i = 0; i < chunk.size(); ++i)
            st.bind(int(i + 1), chunk[i]);
        st.run();
        total += db.changes();
        collectUnreferenced(paths, db, garbage);
    }
    return total;
}

// The ids are chosen and deleted within a single write, so no other write can pin or change an
// item between the two steps. When no row was deleted, the clean-up and the signal are both
// skipped.
int HistoryStore::deleteAndFinish(const std::function<QList<qint64>(SqlConnection&)>& chooseIDs) {
    const int deleted = onDatabase([&] {
        Garbage garbage;
        const int n = pool_->write([&](SqlConnection& db) { return deleteItemsIn(db, chooseIDs(db), garbage); });
        if (n > 0) {
            noteTextRemoved();
            finishWrite(garbage, true);
        }
        return n;
    });
    if (deleted > 0)
        emit didChange();
    return deleted;
}

void HistoryStore::setPinned(bool pinned, qint64 itemID) {
    const bool changed = onDatabase([&] {
        return pool_->write([&](SqlConnection& db) {
            const auto item = fetchItem(db, itemID);
            // An unknown id, or an item already in the wanted state, changes nothing and sends no
            // signal. Pinning a pinned item again therefore keeps its place in the order.
            if (!item || item->isPinned == pinned)
                return false;
            if (!pinned) {
                db.prepare(QStringLiteral("UPDATE item SET is_pinned = 0, pin_order = NULL WHERE id = ?"))
                    .bind(1, itemID)
                    .run();
                return true;
            }
            auto max = db.prepare(QStringLiteral("SELECT MAX(pin_order) FROM item WHERE is_pinned = 1"));
            // MAX over no rows still gives one row holding NULL, which becomes -1 here, so the
            // first pin gets order 0. With orders 0 and 4 in use the next pin gets 5; gaps left by
            // unpinning are not filled.
            const qint64 m = max.step() && !max.isNull(0) ? max.int64(0) : -1;
            // Ends the SELECT before the same table is updated.
            max.reset();
            db.prepare(QStringLiteral("UPDATE item SET is_pinned = 1, pin_order = ? WHERE id = ?"))
                .bind(1, m + 1)
                .bind(2, itemID)
                .run();
            return true;
        });
    });
    if (changed)
        emit didChange();
}

void HistoryStore::deleteItems(const QList<qint64>& ids) {
    if (ids.isEmpty())
        return;
    deleteAndFinish([&](SqlConnection&) { return ids; });
}

int HistoryStore::clearUnpinned() {
    return deleteAndFinish(
        [](SqlConnection& db) { return selectIDs(db, QStringLiteral("SELECT id FROM item WHERE is_pinned = 0")); });
}

// An item expiring exactly at now is already purged. nextExpiry() looks for strictly later times,
// so the two conditions meet without overlap: at 100, an item with expires_at 100 is purged and
// not offered as the next expiry.
int HistoryStore::purgeExpired(Date now) {
    return deleteAndFinish([&](SqlConnection& db) {
        return selectIDs(db,
                         QStringLiteral("SELECT id FROM item WHERE is_sensitive = 1 AND expires_at IS NOT NULL AND "
                                        "expires_at <= ?"),
                         now.secondsSince1970);
    });
}

std::optional<Date> HistoryStore::nextExpiry() {
    return onDatabase([&] {
        return pool_->read([](SqlConnection& db) -> std::optional<Date> {
            auto st =
                db.prepare(QStringLiteral("SELECT MIN(expires_at) FROM item WHERE is_sensitive = 1 AND expires_at "
                                          "IS NOT NULL AND expires_at > ?"));
            st.bind(1, Date::systemNow().secondsSince1970);
            // MIN over no matching rows gives a row holding NULL, so the null test is what detects
            // that nothing is due to expire.
            if (!st.step() || st.isNull(0))
                return std::nullopt;
            return Date{st.real(0)};
        });
    });
}

// Marks unpinned items for deletion by count, then age, then size, and returns how many were
// deleted. Pinned items are never candidates, yet their bytes count towards maxBytes, so the store
// can stay above the limit when pins alone exceed it.
int HistoryStore::enforceRetention(qint64 maxItems, std::optional<double> maxAgeSeconds, qint64 maxBytes, Date now) {
    return deleteAndFinish([&](SqlConnection& db) {
        struct Candidate {
            qint64 id;
            double lastCopiedAt;
            qint64 bytes;
        };
        QList<Candidate> candidates;
        // Oldest first, with the id settling equal times. The count and size passes both rely on
        // this order to give up the oldest items.
        auto st = db.prepare(QStringLiteral("SELECT id, last_copied_at, total_bytes FROM item WHERE is_pinned = 0\n"
                                            "ORDER BY last_copied_at ASC, id ASC"));
        while (st.step())
            candidates.append({st.int64(0), st.real(1), st.int64(2)});
        QList<bool> doomed(candidates.size(), false);
        // With 5 candidates and maxItems 3 the excess is 2, so the two oldest go. A negative
        // maxItems counts as 0, and an excess of zero or less leaves the loop without a pass.
        const qint64 excess = qint64(candidates.size()) - std::max<qint64>(maxItems, 0);
        for (qint64 i = 0; i < excess; ++i)
            doomed[i] = true;
        if (maxAgeSeconds) {
            const double cutoff = now.secondsSince1970 - *maxAgeSeconds;
            // An item exactly maxAgeSeconds old is kept, since only times strictly before the
            // cutoff are doomed.
            for (qsizetype i = 0; i < candidates.size(); ++i)
                if (candidates[i].lastCopiedAt < cutoff)
                    doomed[i] = true;
        }
        auto sum = db.prepare(QStringLiteral("SELECT COALESCE(SUM(total_bytes), 0) FROM item"));
        qint64 total = sum.step() ? sum.int64(0) : 0;
        // Bytes already freed by the count and age passes are taken off first, so that the size
        // pass doesn't delete more than it needs to.
        for (qsizetype i = 0; i < candidates.size(); ++i)
            if (doomed[i])
                total -= candidates[i].bytes;
        // Say pinned items hold 40 bytes, three unpinned ones 30 each, and maxBytes is 80. The
        // total falls from 130 to 100 to 70, so the two oldest go and the third stays.
        for (qsizetype i = 0; i < candidates.size() && total > maxBytes; ++i) {
            if (!doomed[i]) {
                doomed[i] = true;
                total -= candidates[i].bytes;
            }
        }
        QList<qint64> ids;
        for (qsizetype i = 0; i < candidates.size(); ++i)
            if (doomed[i])
                ids.append(candidates[i].id);
        return ids;
    });
}

void HistoryStore::markSensitive(qint64 itemID, const QList<QString>& kinds, std::optional<Date> expiresAt) {
    const bool exists = onDatabase([&] { return markSensitiveIn(itemID, kinds, expiresAt); });
    if (exists)
        emit didChange();
}

// Returns whether the item exists, not whether it changed. The caller emits the signal once the
// database call is over.
bool HistoryStore::markSensitiveIn(qint64 itemID, const QList<QString>& kinds, std::optional<Date> expiresAt) {
    Garbage garbage;
    bool textRemoved = false;
    const bool exists = pool_->write([&](SqlConnection& db) {
        const auto item = fetchItem(db, itemID);
        if (!item)
            return false;
        // An item that is already sensitive only gets new kinds and a new expiry; its title isn't
        // masked a second time. Passing no expiresAt stores NULL, which removes an earlier expiry.
        if (item->isSensitive) {
            db.prepare(QStringLiteral("UPDATE item SET secret_kinds = ?, expires_at = ? WHERE id = ?"))
                .bind(1, encodeKinds(kinds))
                .bind(2, expiresAt ? std::optional<double>(expiresAt->secondsSince1970) : std::nullopt)
                .bind(3, itemID)
                .run();
            return true;
        }
        upgradeToSensitive(db, *item, maskedTitle(item->title), kinds, expiresAt, garbage);
        textRemoved = true;
        return true;
    });
    if (!exists)
        return false;
    if (textRemoved)
        noteTextRemoved();
    finishWrite(garbage, true);
    return true;
}

void HistoryStore::markNotSecret(qint64 itemID) {
    const bool exists = onDatabase([&] { return markNotSecretIn(itemID); });
    if (exists)
        emit didChange();
}

bool HistoryStore::markNotSecretIn(qint64 itemID) {
    Garbage garbage;
    const bool exists = pool_->write([&](SqlConnection& db) {
        const auto item = fetchItem(db, itemID);
        if (!item)
            return false;
        // This comes before the sensitivity check, so the content of an item that isn't sensitive
        // is allowlisted too. A conflict with an existing row is ignored instead of failing the
        // write.
        db.prepare(QStringLiteral("INSERT OR IGNORE INTO allowlist (content_hash, created_at) VALUES (?, ?)"))
            .bind(1, item->contentHash)
            .bind(2, Date::systemNow().secondsSince1970)
            .run();
        if (!item->isSensitive)
            return true;
        // The contents must be in memory before their rows are deleted, because they are then
        // stored again as not sensitive. The old paths are compared only after the new rows exist,
        // so a file still in use can be told from one left over.
        const QList<ClipRepresentation> plain = loadRepresentations(db, itemID);
        const QStringList oldPaths = blobPaths(db, {itemID});
        db.prepare(QStringLiteral("DELETE FROM representation WHERE item_id = ?")).bind(1, itemID).run();
        storeRepresentations(plain, itemID, false, db);
        collectUnreferenced(oldPaths, db, garbage);
        std::optional<QString> plainText;
        // Only the first plain-text representation is tried, even if it fails to decode.
        for (const ClipRepresentation& rep : loadRepresentations(db, itemID)) {
            if (rep.uti != QLatin1String("public.utf8-plain-text"))
                continue;
            // Stateless makes a sequence cut off at the end count as an error. Decoding is lazy
            // and happens on the assignment to text, so hasError() has to be asked after it.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = decoder.decode(rep.data);
            if (!decoder.hasError())
                plainText = text;
            break;
        }
        QString title = item->title;
        // Kinds made of text take their title from the restored content. Others, and texts with
        // only blank lines or invalid UTF-8, keep the title they have.
        const bool textual = item->kind == ClipKind::text || item->kind == ClipKind::rich ||
                             item->kind == ClipKind::link || item->kind == ClipKind::color;
        if (textual && plainText) {
            if (auto line = titleLine(*plainText))
                title = *line;
        }
        db.prepare(QStringLiteral("UPDATE item SET is_sensitive = 0, secret_kinds = '[]', expires_at = NULL, "
                                  "title = ?, search_text = ? WHERE id = ?"))
            .bind(1, title)
            .bind(2, plainText ? std::optional<QString>(storedText(*plainText)) : std::nullopt)
            .bind(3, itemID)
            .run();
        return true;
    });
    if (exists && !garbage.paths.isEmpty())
        finishWrite(garbage, false);
    return exists;
}

// A NULL ocr_text marks an image still to be read. The most recently copied images come first.
QList<ClipItem> HistoryStore::imagesNeedingOCR(int limit) {
    if (limit < 1)
        return {};
    return onDatabase([&] {
        return pool_->read([&](SqlConnection& db) {
            auto st = db.prepare(QStringLiteral("SELECT %1 FROM item\n"
                                                "WHERE kind = 'image' AND ocr_text IS NULL AND is_sensitive = 0\n"
                                                "ORDER BY last_copied_at DESC, id DESC LIMIT ?")
                                     .arg(QLatin1String(itemColumns())));
            st.bind(1, limit);
            QList<ClipItem> items;
            while (st.step())
                items.append(itemFromRow(st));
            return items;
        });
    });
}

void HistoryStore::setOCRText(const QString& text, qint64 itemID) {
    const bool updated = onDatabase([&] {
        return pool_->write([&](SqlConnection& db) {
            // The item may have become sensitive or been deleted while its image was being read.
            // Testing this in the UPDATE itself keeps recognised text out of a sensitive row; no
            // row changes then and no signal is sent.
            db.prepare(QStringLiteral("UPDATE item SET ocr_text = ? WHERE id = ? AND is_sensitive = 0"))
                .bind(1, storedText(text))
                .bind(2, itemID)
                .run();
            return db.changes() > 0;
        });
    });
    if (updated)
        emit didChange();
}

} // namespace vimo
