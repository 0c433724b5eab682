#pragma once

#include "Engine/Storage/Sql/SqlConnection.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vimo {

// One writer connection and a few reader connections on one file in write-ahead-log mode. Writes queue behind each
// other on the writer; reads take any idle reader and run beside the writer, each in its own snapshot.
class DatabasePool {
public:
    struct Configuration {
        // Runs once on every connection the pool opens, before it is used.
        std::function<void(SqlConnection&)> prepareConnection;
        int maxReaders = 4;
        // Runs an owed fold off the thread of the reader that found it owed (a thread of the pool's own when
        // absent): the fold's copying and syncs can take long on a busy disk, and that reader's caller is often
        // someone waiting for an answer. Whatever it is given must run before the pool is destroyed.
        std::function<void(std::function<void()>)> foldExecutor;
    };

    // Opens the writer and switches the file to write-ahead logging; throws DatabaseError.
    DatabasePool(const QString& path, Configuration configuration);
    ~DatabasePool();
    DatabasePool(const DatabasePool&) = delete;
    DatabasePool& operator=(const DatabasePool&) = delete;

    const QString& path() const { return path_; }

    // `body` runs inside BEGIN DEFERRED ... COMMIT on a reader. The last reader out hands a fold that readers
    // prevented to the fold executor and returns without waiting for it.
    template <typename F> auto read(F&& body) {
        FoldWhenIdle after(*this);
        Lease lease(*this);
        return inTransaction(*lease.connection, "BEGIN DEFERRED", std::forward<F>(body));
    }

    // `body` runs inside BEGIN IMMEDIATE ... COMMIT on the writer; an exception rolls back and is rethrown.
    template <typename F> auto write(F&& body) {
        std::lock_guard lock(writerMutex_);
        try {
            if constexpr (std::is_void_v<decltype(body(*writer_))>) {
                inTransaction(*writer_, "BEGIN IMMEDIATE", std::forward<F>(body));
                afterWrite(true);
            } else {
                auto result = inTransaction(*writer_, "BEGIN IMMEDIATE", std::forward<F>(body));
                afterWrite(true);
                return result;
            }
        } catch (...) {
            afterWrite(false);
            throw;
        }
    }

    // `body` runs on the writer outside any transaction (checkpoints, merges that commit by themselves).
    template <typename F> auto writeWithoutTransaction(F&& body) {
        std::lock_guard lock(writerMutex_);
        if constexpr (std::is_void_v<decltype(body(*writer_))>) {
            body(*writer_);
            afterWrite(true);
        } else {
            auto result = body(*writer_);
            afterWrite(true);
            return result;
        }
    }

    // Folds the write-ahead log back into the file and cuts it to zero: the copying and its fsync beside the writer,
    // then only the cut (and whatever was written meanwhile) on it. False when a reader's snapshot still needs the
    // log, and then the fold is owed: it runs on the fold executor once the last reader has finished. Throws
    // DatabaseError.
    bool foldLog();
    // Does an owed fold on the calling thread, after any fold under way, unless a reader is busy: for background
    // work that has just ended a long read and wants the log cut before it goes on. True when none is owed after.
    bool settleOwedFold() noexcept;
    bool isFoldOwed() const { return foldOwed_.load(); }

    // Runs on the writer, under its lock, after every write: `committed` after a commit (or statements outside a
    // transaction), `rolledBack` after a rollback. Neither may throw. Set once, before writes begin.
    struct WriteHooks {
        std::function<void(SqlConnection& writer)> committed;
        std::function<void()> rolledBack;
    };
    void setWriteHooks(WriteHooks hooks);
    // Runs `body` on the writer under its lock, outside any transaction and without the hooks.
    template <typename F> auto withWriter(F&& body) {
        std::lock_guard lock(writerMutex_);
        return body(*writer_);
    }

private:
    struct Lease {
        explicit Lease(DatabasePool& pool);
        ~Lease();
        DatabasePool& pool;
        std::unique_ptr<SqlConnection> connection;
    };
    // Declared before the lease, so that it runs once the reader is back in the pool.
    struct FoldWhenIdle {
        explicit FoldWhenIdle(DatabasePool& p) : pool(p) {}
        ~FoldWhenIdle() { pool.foldIfOwed(); }
        DatabasePool& pool;
    };
    // Hands an owed fold to the fold executor when no reader is busy; never throws.
    void foldIfOwed() noexcept;
    // An owed fold, when no reader is busy and no other fold is running; on the fold executor, never throws.
    void runOwedFold() noexcept;
    void handOverFold() noexcept;
    bool readerBusy();    // a reader is on its snapshot
    bool foldLogLocked(); // with checkpointRunMutex_ held
    std::atomic<bool> foldOwed_{false};
    std::atomic<bool> foldHandedOver_{false}; // one fold waiting on the executor at a time

    // The pool's own fold thread, started on the first fold it is given.
    void foldThreadLoop();
    std::mutex foldThreadMutex_;
    std::condition_variable foldWanted_;
    bool foldRequested_ = false;
    bool stopping_ = false;
    std::thread foldThread_;

    template <typename F> static auto inTransaction(SqlConnection& db, const char* begin, F&& body) {
        db.execute(QString::fromLatin1(begin));
        try {
            if constexpr (std::is_void_v<decltype(body(db))>) {
                body(db);
                db.execute(QStringLiteral("COMMIT"));
            } else {
                auto result = body(db);
                db.execute(QStringLiteral("COMMIT"));
                return result;
            }
        } catch (...) {
            rollback(db);
            throw;
        }
    }
    static void rollback(SqlConnection& db) noexcept;

    static constexpr int kAutoCheckpointPages = 256;
    void passiveCheckpoint();       // with checkpointRunMutex_ held
    std::mutex checkpointRunMutex_; // one fold at a time
    std::unique_ptr<SqlConnection> checkpointConnection_;
    void afterWrite(bool committed) noexcept;
    WriteHooks hooks_;
    std::unique_ptr<SqlConnection> openConnection(bool reader);

    QString path_;
    Configuration configuration_;
    std::mutex writerMutex_;
    std::unique_ptr<SqlConnection> writer_;

    std::mutex readersMutex_;
    std::condition_variable readerReturned_;
    std::vector<std::unique_ptr<SqlConnection>> idleReaders_;
    int openReaders_ = 0;
};

} // namespace vimo
