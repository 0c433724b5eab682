#pragma once

#include "Core/Clock.h"
#include "Engine/Storage/BlobStore.h"
#include "Engine/Storage/HistorySearchIndex.h"
#include "Engine/Storage/Sql/DatabaseError.h"
#include "Engine/Storage/Sql/DatabasePool.h"
#include "Protocols/DateProviding.h"
#include "Protocols/HistoryStoring.h"
#include "Protocols/Vaulting.h"

#include <QSet>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>

namespace vimo {

class SqlStatement;

// The SQLite history: items, their flavours (inline, or in content-named blob files), sealed payloads of sensitive
// items, search and maintenance. Every operation is one transaction of the pool (or a few). An operation that meets a
// damaged file moves it aside, starts a fresh history and runs once more there (historyWasReset()).
class HistoryStore final : public HistoryStoring {
    Q_OBJECT
public:
    // Runs on the search index's loader thread inside its read snapshot, once every item has been read (tests hold
    // the loader there).
    using IndexLoadedHook = std::function<void()>;

    // Opens (or recovers) the database in `directory`, which it creates 0700; throws HistoryError.
    HistoryStore(const QString& directory, Vaulting& vault, const DateProviding& dateProvider,
                 QObject* parent = nullptr);
    HistoryStore(const QString& directory, Vaulting& vault, const DateProviding& dateProvider,
                 IndexLoadedHook indexLoaded, QObject* parent = nullptr);
    ~HistoryStore() override;

    // Whether a damaged history was set aside, at open or since.
    bool recoveredFromCorruption() const { return corruptBackupURL().has_value(); }
    std::optional<QString> corruptBackupURL() const;
    const QString& directory() const { return directory_; }

    UpsertOutcome upsert(const NewClip& clip, Date now, double echoWindowSeconds) override;
    QList<ClipItem> items(const SearchQuery& query, int limit) override;
    QList<ClipRepresentation> representations(qint64 itemID) override;
    void setPinned(bool pinned, qint64 itemID) override;
    void deleteItems(const QList<qint64>& ids) override;
    int clearUnpinned() override;
    void markSensitive(qint64 itemID, const QList<QString>& kinds, std::optional<Date> expiresAt) override;
    void markNotSecret(qint64 itemID) override;
    bool isAllowlisted(const QString& contentHash) override;
    int allowlistCount() override;
    int resetAllowlist() override;
    int purgeExpired(Date now) override;
    std::optional<Date> nextExpiry() override;
    int enforceRetention(qint64 maxItems, std::optional<double> maxAgeSeconds, qint64 maxBytes, Date now) override;
    HistoryStats stats() override;
    QList<ClipItem> imagesNeedingOCR(int limit) override;
    void setOCRText(const QString& text, qint64 itemID) override;

    // The list query exactly as written (one statement, SQLite's own plan). items(matching:) answers the same
    // rows faster; this one stays as the yardstick for tests and measurements.
    QList<ClipItem> referenceItems(const SearchQuery& query, int limit);
    // Above this many full-text matches the list walks items in order instead of sorting the matches.
    void setDirectMatchLimit(int matches) { directMatchLimit_.store(matches); }

    // The in-memory search index loads in the background after opening; until it is ready the list query uses its
    // SQL plan. Blocks until loading has ended; true when the index is in use.
    bool waitForSearchIndex();
    // Above this many full-text matches the index walks the list instead of ordering the matches.
    void setFullTextProbeLimit(int matches);
    bool searchIndexReady() const;
    struct SearchIndexFigures {
        qint64 items = 0, grams = 0, denseGrams = 0, bytes = 0;
    };
    SearchIndexFigures searchIndexFigures() const;

    // Removed or changed text stays in the full-text index's segments (this SQLite has no FTS5 secure-delete) until
    // they are merged. These run that merge in small steps, each its own short write transaction.
    struct TextPurgeStatus {
        bool pending = false; // more steps are needed
        int steps = 0;        // merge steps run by this call
    };
    bool hasDeletedTextToPurge() const { return purge_.pending.load(); }
    // Runs merge steps of about `pagesPerStep` index pages until done or `budgetSeconds` of `clock` time are used;
    // at the end folds and truncates the write-ahead log. Throws HistoryError.
    TextPurgeStatus purgeDeletedText(Clock& clock, double budgetSeconds, int pagesPerStep = kPurgePagesPerStep);
    static constexpr int kPurgePagesPerStep = 24;

    static std::optional<QString> titleLine(const QString& text);
    static QString encodeKinds(const QList<QString>& kinds);
    static QList<QString> decodeKinds(const std::optional<QString>& json);
    static QString maskedTitle(const QString& title);
    static ClipItem itemFromRow(const SqlStatement& row);
    static const char* itemColumns();

signals:
    // A damaged history was met while running and replaced by a fresh one; from the thread that met it.
    void historyWasReset();

private:
    struct Garbage {
        QStringList paths;
        void add(const QString& p) {
            if (!paths.contains(p))
                paths.append(p);
        }
    };

    UpsertOutcome upsertIn(const NewClip& clip, Date now, double echoWindowSeconds, Garbage& garbage, bool& upgraded);
    bool markSensitiveIn(qint64 itemID, const QList<QString>& kinds, std::optional<Date> expiresAt);
    bool markNotSecretIn(qint64 itemID);
    std::optional<ClipItem> fetchItem(SqlConnection& db, qint64 id);
    ClipItem requireItem(SqlConnection& db, qint64 id);
    int sweepOrphanedBlobs();
    void storeRepresentations(const QList<ClipRepresentation>& reps, qint64 itemID, bool encrypted, SqlConnection& db);
    QList<ClipRepresentation> loadRepresentations(SqlConnection& db, qint64 itemID);
    QStringList blobPaths(SqlConnection& db, const QList<qint64>& itemIDs);
    void collectUnreferenced(const QStringList& candidates, SqlConnection& db, Garbage& garbage);
    void finishWrite(const Garbage& garbage, bool foldWAL) noexcept;
    // Folds the write-ahead log back into the file and cuts it to zero; false when a reader's snapshot still needs
    // it. Throws DatabaseError.
    bool foldWriteAheadLog();
    int deleteItemsIn(SqlConnection& db, const QList<qint64>& ids, Garbage& garbage);
    int deleteAndFinish(const std::function<QList<qint64>(SqlConnection&)>& chooseIDs);
    void upgradeToSensitive(SqlConnection& db, const ClipItem& item, const QString& title, const QList<QString>& kinds,
                            std::optional<Date> expiresAt, Garbage& garbage);

    TextPurgeStatus purgeSteps(Clock& clock, double budgetSeconds, int pagesPerStep);
    // Deleted-text bookkeeping: a marker file keeps "pending" across restarts.
    void noteTextRemoved();
    void setPurgeMarker(bool present);

    // Operations hold the database shared for their whole run; replacing a damaged one holds it alone, so that no
    // connection is open on the file while it moves aside and nothing reads the index or the blobs meanwhile.
    template <typename F> auto onDatabase(F&& body);
    // Replaces the database of `generation` unless that was done already; throws HistoryError when it fails (the
    // next operation tries again). Without `waitForOthers` it gives way to a replacement already under way (the
    // loader's: that one may be waiting for the loader to end).
    void recover(quint64 generation, bool waitForOthers = true);
    void replaceDamagedDatabase(); // with databaseLock_ held alone
    mutable std::shared_mutex databaseLock_;
    std::mutex recoveryMutex_;
    quint64 generation_ = 0;                  // bumped by each replacement
    std::atomic<bool> corruptionSeen_{false}; // the index's catch-up after a commit met damage

    QString directory_;
    std::optional<QString> corruptBackupURL_;
    std::shared_ptr<DatabasePool> pool_; // absent after a replacement that failed
    std::unique_ptr<BlobStore> blobs_;
    Vaulting& vault_;
    const DateProviding& dateProvider_;
    std::atomic<int> directMatchLimit_;

    // Every application name in the history, and possibly some that are gone; filled on first use.
    QStringList knownAppNames(SqlConnection& db);
    void noteAppName(const std::optional<QString>& name);
    std::mutex appNamesMutex_;
    std::optional<QStringList> appNames_;
    QStringList appNamesBeforeLoad_; // written while the list was being read for the first time

    // The search index, kept in step with every committed write through the pool's hooks.
    enum class IndexState { loading, ready, off };
    struct SearchIndexState {
        std::unique_ptr<HistorySearchIndex> index;
        std::atomic<IndexState> state{IndexState::loading};
        std::atomic<bool> stop{false};
        QSet<qint64> changed; // items touched by the write in progress (writer only)
        QSet<qint64> pending; // items written while the index was loading (writer only)
        std::thread loader;
        std::thread retired; // a loader that met damage and started the replacement itself
        std::mutex loadedMutex;
        std::condition_variable loaded;
        IndexLoadedHook indexLoaded;
        std::atomic<int> probeLimit{HistorySearchIndex::kFullTextProbe};
    } search_;
    void startSearchIndex(); // with databaseLock_ held alone, or before any other thread runs
    void stopSearchIndex() noexcept;
    void loadSearchIndex(quint64 generation) noexcept;
    void onWriteCommitted(SqlConnection& writer) noexcept;

    struct PurgeState {
        std::atomic<bool> pending{false};
        std::atomic<quint64> generation{0}; // bumped whenever indexed text is removed
        std::mutex mutex;                   // one purge at a time
        bool mergeRunning = false;
        quint64 mergeGeneration = 0; // generation when the running merge began
        bool needsCheckpoint = false;
    } purge_;
};

template <typename F> auto HistoryStore::onDatabase(F&& body) {
    quint64 generation = 0;
    try {
        std::shared_lock hold(databaseLock_);
        generation = generation_;
        if (pool_) {
            auto result = body();
            if (!corruptionSeen_.exchange(false))
                return result;
        }
    } catch (const DatabaseError& error) {
        if (!error.isCorruption())
            throw;
    }
    // What met the damage was rolled back (or went into the damaged file): it runs again on the fresh history.
    recover(generation);
    std::shared_lock hold(databaseLock_);
    if (!pool_)
        throw HistoryError("the history is unavailable");
    return body();
}

} // namespace vimo
