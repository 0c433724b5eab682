#include "Engine/Storage/Sql/DatabasePool.h"

#include "Core/Logging.h"
#include "Engine/Storage/Sql/DatabaseError.h"

#include <QElapsedTimer>
#include <sqlite3.h>

namespace vimo {

DatabasePool::DatabasePool(const QString& path, Configuration configuration)
    : path_(path), configuration_(std::move(configuration)) {
    writer_ = openConnection(false);
    // The first read of the file happens here, so a damaged file is reported from this statement.
    auto mode = writer_->prepare(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (!mode.step() || mode.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(1, QStringLiteral("could not switch the database to write-ahead logging"));
    // The commit that crosses this many log pages folds them back into the file and syncs it while holding the
    // writer; a smaller fold (SQLite's own is 1,000 pages) keeps that pause short.
    writer_->execute(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(kAutoCheckpointPages));
}

DatabasePool::~DatabasePool() {
    {
        std::lock_guard lock(foldThreadMutex_);
        stopping_ = true;
    }
    foldWanted_.notify_one();
    // A fold under way finishes first; one still owed is left to SQLite, which folds the log when the last
    // connection closes.
    if (foldThread_.joinable())
        foldThread_.join();
}

void DatabasePool::passiveCheckpoint() {
    try {
        if (!checkpointConnection_)
            checkpointConnection_ = SqlConnection::open(path_);
        checkpointConnection_->execute(QStringLiteral("PRAGMA main.wal_checkpoint(PASSIVE)"));
    } catch (...) {
        checkpointConnection_.reset();
        throw;
    }
}

bool DatabasePool::foldLog() {
    std::lock_guard run(checkpointRunMutex_);
    return foldLogLocked();
}

bool DatabasePool::readerBusy() {
    std::lock_guard lock(readersMutex_);
    return openReaders_ > int(idleReaders_.size());
}

bool DatabasePool::settleOwedFold() noexcept {
    std::lock_guard run(checkpointRunMutex_);
    if (!foldOwed_.load())
        return true;
    if (readerBusy())
        return false; // the last one out hands it over
    try {
        return foldLogLocked();
    } catch (...) {
        return false;
    }
}

void DatabasePool::foldIfOwed() noexcept {
    if (!foldOwed_.load())
        return;
    if (readerBusy())
        return; // a reader still on its snapshot would block it again; the last one out hands it over
    handOverFold();
}

void DatabasePool::handOverFold() noexcept {
    if (foldHandedOver_.exchange(true))
        return; // the fold waiting on the executor settles this one too
    try {
        if (configuration_.foldExecutor) {
            configuration_.foldExecutor([this] {
                foldHandedOver_ = false;
                runOwedFold();
            });
            return;
        }
        std::lock_guard lock(foldThreadMutex_);
        if (!foldThread_.joinable())
            foldThread_ = std::thread([this] { foldThreadLoop(); });
        foldRequested_ = true;
        foldWanted_.notify_one();
    } catch (...) {
        // No thread to run it on: still owed, and the next reader out tries again.
        foldHandedOver_ = false;
    }
}

void DatabasePool::foldThreadLoop() {
    std::unique_lock lock(foldThreadMutex_);
    for (;;) {
        foldWanted_.wait(lock, [this] { return foldRequested_ || stopping_; });
        if (stopping_)
            return;
        foldRequested_ = false;
        lock.unlock();
        foldHandedOver_ = false;
        runOwedFold();
        lock.lock();
    }
}

void DatabasePool::runOwedFold() noexcept {
    if (!foldOwed_.load())
        return;
    if (readerBusy())
        return; // a read began meanwhile; the last one out hands the fold over again
    std::unique_lock run(checkpointRunMutex_, std::try_to_lock);
    if (!run.owns_lock())
        return; // the fold under way settles whether one is still owed
    try {
        foldLogLocked();
    } catch (...) {
        // Still owed: the next reader out hands it over again.
    }
}

bool DatabasePool::foldLogLocked() {
    // Owed until it has been done; set first, so that a failure below leaves it owed.
    foldOwed_ = true;
    QElapsedTimer timer;
    timer.start();
    passiveCheckpoint();
    const qint64 beside = timer.restart();
    std::lock_guard lock(writerMutex_);
    // Cutting the log has to wait for readers of older snapshots to finish; the writer does not wait for them (that
    // would hold every write up to the busy timeout): a fold they prevent is simply not done this time.
    sqlite3_busy_timeout(writer_->handle(), 0);
    bool folded = false;
    try {
        auto st = writer_->prepare(QStringLiteral("PRAGMA main.wal_checkpoint(TRUNCATE)"));
        folded = st.step() && st.int64(0) == 0;
    } catch (...) {
        sqlite3_busy_timeout(writer_->handle(), SqlConnection::kBusyTimeoutMs);
        throw;
    }
    sqlite3_busy_timeout(writer_->handle(), SqlConnection::kBusyTimeoutMs);
    qCDebug(lcStorage) << "Folded the write-ahead log:" << beside << "ms beside the writer," << timer.elapsed()
                       << "ms holding it";
    foldOwed_ = !folded;
    return folded;
}

std::unique_ptr<SqlConnection> DatabasePool::openConnection(bool reader) {
    auto connection = SqlConnection::open(path_);
    if (configuration_.prepareConnection)
        configuration_.prepareConnection(*connection);
    if (reader)
        connection->execute(QStringLiteral("PRAGMA query_only = ON"));
    return connection;
}

void DatabasePool::rollback(SqlConnection& db) noexcept {
    try {
        if (db.inTransaction())
            db.execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // A failed rollback leaves SQLite to roll back on its own at the next statement.
    }
}

DatabasePool::Lease::Lease(DatabasePool& p) : pool(p) {
    std::unique_lock lock(pool.readersMutex_);
    const int limit = std::max(1, pool.configuration_.maxReaders);
    pool.readerReturned_.wait(lock, [&] { return !pool.idleReaders_.empty() || pool.openReaders_ < limit; });
    if (!pool.idleReaders_.empty()) {
        connection = std::move(pool.idleReaders_.back());
        pool.idleReaders_.pop_back();
        return;
    }
    ++pool.openReaders_;
    lock.unlock();
    try {
        connection = pool.openConnection(true);
    } catch (...) {
        std::lock_guard relock(pool.readersMutex_);
        --pool.openReaders_;
        pool.readerReturned_.notify_one();
        throw;
    }
}

DatabasePool::Lease::~Lease() {
    std::lock_guard lock(pool.readersMutex_);
    pool.idleReaders_.push_back(std::move(connection));
    pool.readerReturned_.notify_one();
}

void DatabasePool::setWriteHooks(WriteHooks hooks) {
    std::lock_guard lock(writerMutex_);
    hooks_ = std::move(hooks);
}

void DatabasePool::afterWrite(bool committed) noexcept {
    if (committed && hooks_.committed)
        hooks_.committed(*writer_);
    else if (!committed && hooks_.rolledBack)
        hooks_.rolledBack();
}

} // namespace vimo
