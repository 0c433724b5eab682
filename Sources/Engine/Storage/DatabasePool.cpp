/*
 * Holds one writer connection and a bounded set of reader connections to one SQLite file in
 * write-ahead logging mode. A Lease takes an idle reader or opens a new one, waits when the limit
 * is reached, and gives the connection back when it is destroyed. Commits that leave a long log
 * wake a background thread, which folds the log into the database over its own connection, so the
 * writer does not do that work.
 */
#include "Engine/Storage/DatabasePool.h"

#include "Core/Logging.h"
#include "Engine/Storage/DatabaseError.h"

#include <sqlite3.h>

namespace vimo {

DatabasePool::DatabasePool(const QString& path, Configuration configuration)
    : path_(path), configuration_(std::move(configuration)) {
    writer_ = openConnection(false);
    // The first read of the file happens here, so a damaged file is reported from this statement.
    auto mode = writer_->prepare(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (!mode.step() || mode.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(1, QStringLiteral("could not switch the database to write-ahead logging"));
    // Replaces SQLite's own checkpoint after commit.
    sqlite3_wal_hook(
        writer_->handle(),
        [](void* self, sqlite3*, const char*, int pages) {
            if (pages >= kCheckpointPages)
                static_cast<DatabasePool*>(self)->requestCheckpoint();
            return SQLITE_OK;
        },
        this);
}

DatabasePool::~DatabasePool() {
    {
        // Set under the mutex so that the thread cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard lock(checkpointMutex_);
        stopping_ = true;
    }
    checkpointWanted_.notify_all();
    if (checkpointer_.joinable())
        checkpointer_.join();
}

void DatabasePool::requestCheckpoint() noexcept {
    std::lock_guard lock(checkpointMutex_);
    if (stopping_)
        return;
    checkpointRequested_ = true;
    if (!checkpointer_.joinable()) {
        try {
            checkpointer_ = std::thread([this] { runCheckpoints(); });
        } catch (...) {
            return; // no thread: the log keeps growing until the next explicit fold
        }
    }
    checkpointWanted_.notify_one();
}

void DatabasePool::runCheckpoints() noexcept {
    std::unique_ptr<SqlConnection> own;
    std::unique_lock lock(checkpointMutex_);
    for (;;) {
        checkpointWanted_.wait(lock, [this] { return checkpointRequested_ || stopping_; });
        if (stopping_)
            return;
        // Cleared before the work, so a request that arrives during a checkpoint leads to another
        // round.
        checkpointRequested_ = false;
        lock.unlock();
        try {
            if (!own)
                own = SqlConnection::open(path_);
            own->execute(QStringLiteral("PRAGMA main.wal_checkpoint(PASSIVE)"));
        } catch (const std::exception& e) {
            qCWarning(lcStorage) << "Folding the write-ahead log failed; it is tried again after later writes:"
                                 << e.what();
            own.reset();
        }
        lock.lock();
    }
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
        // SQLite may already have rolled back by itself after an error, and ROLLBACK outside a
        // transaction fails.
        if (db.inTransaction())
            db.execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // A failed rollback leaves SQLite to roll back on its own at the next statement.
    }
}

DatabasePool::Lease::Lease(DatabasePool& p) : pool(p) {
    std::unique_lock lock(pool.readersMutex_);
    // With a limit of zero and no idle reader the wait would never end, hence at least one.
    const int limit = std::max(1, pool.configuration_.maxReaders);
    pool.readerReturned_.wait(lock, [&] { return !pool.idleReaders_.empty() || pool.openReaders_ < limit; });
    if (!pool.idleReaders_.empty()) {
        connection = std::move(pool.idleReaders_.back());
        pool.idleReaders_.pop_back();
        return;
    }
    // The slot is claimed before the lock is released, so other threads count it while the
    // connection is opening.
    ++pool.openReaders_;
    lock.unlock();
    try {
        connection = pool.openConnection(true);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the slot is
        // handed back here and a waiter woken.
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

// Being noexcept, it ends the process if a hook throws.
void DatabasePool::afterWrite(bool committed) noexcept {
    if (committed && hooks_.committed)
        hooks_.committed(*writer_);
    else if (!committed && hooks_.rolledBack)
        hooks_.rolledBack();
}

} // namespace vimo
