#pragma once

#include "Core/Date.h"
#include "Engine/Storage/HistorySearch.h"
#include "Engine/Storage/Sql/SqlConnection.h"
#include "Models/ClipItem.h"

#include <QList>
#include <QSet>
#include <atomic>
#include <memory>

namespace vimo {

// An in-memory companion of the item table for the list query. It keeps every item's place in the list, its kind,
// application and expiry, and which folded characters and character pairs its searchable text contains. A search
// narrows the items to those that can match, takes them in list order and confirms each against its row in the
// caller's snapshot, so a rare search reads no text it does not need and a common one stops at the limit instead of
// sorting every match. It answers what HistorySearch::reference answers.
class HistorySearchIndex {
public:
    HistorySearchIndex();
    ~HistorySearchIndex();
    HistorySearchIndex(const HistorySearchIndex&) = delete;
    HistorySearchIndex& operator=(const HistorySearchIndex&) = delete;

    // Learns the full-text index's character folding from `db`'s trigram tokenizer and reads every item. False when
    // `cancelled` was set, or when the folding is not the one this index relies on: the caller then keeps to the SQL
    // plan. Throws DatabaseError.
    bool load(SqlConnection& db, const std::atomic<bool>& cancelled);
    // Brings the given items up to date from `db`: present ones are re-read, missing ones dropped. Throws
    // DatabaseError.
    void refresh(SqlConnection& db, const QSet<qint64>& ids);

    // The list query, read and confirmed in `db` (a read transaction). Throws DatabaseError.
    QList<ClipItem> search(SqlConnection& db, const HistorySearch::Plan& plan, int limit, Date now) const;

    // A full-text search with at most this many matches takes them from the full-text index and orders them here;
    // past it, matches are so common that walking the list finds the first ones soon.
    static constexpr int kFullTextProbe = 6000;
    void setFullTextProbeLimit(int matches);

    struct Stats {
        qint64 items = 0;
        qint64 grams = 0;      // distinct characters and pairs
        qint64 denseGrams = 0; // of which kept as bit sets
        qint64 bytes = 0;      // memory held, roughly
    };
    Stats stats() const;

    // The full-text index's folding of one character (its trigram tokenizer's), as learnt by load().
    char32_t ftsFold(char32_t c) const;

private:
    std::atomic<int> probeLimit_{kFullTextProbe};
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace vimo
