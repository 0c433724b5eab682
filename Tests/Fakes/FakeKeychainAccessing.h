/*
 * Keeps keys in a hash by account, with each operation holding one mutex from its counter update
 * to its return or throw.
 */
#pragma once

#include "Protocols/KeychainAccessing.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

namespace vimo::test {

// An in-memory key store with switchable failures and call counts. Thread-safe, so vault tests can hit it from
// several threads at once.
class FakeKeychainAccessing final : public KeychainAccessing {
public:
    std::optional<QByteArray> read(const QString& account) override {
        std::lock_guard guard(mutex);
        // Attempts are counted before the failure check, so a test can see that a call was made
        // even when it threw; write() and remove() do the same.
        ++reads;
        if (failReads)
            throw KeyStoreError("fake keychain: read failed");
        const auto it = items.constFind(account);
        // A missing account is an empty result, distinct from the exception that stands for a
        // failing store.
        if (it == items.constEnd())
            return std::nullopt;
        return *it;
    }

    void write(const QByteArray& bytes, const QString& account) override {
        std::lock_guard guard(mutex);
        ++writes;
        if (failWrites)
            throw KeyStoreError("fake keychain: write failed");
        items.insert(account, bytes);
    }

    void remove(const QString& account) override {
        std::lock_guard guard(mutex);
        ++removes;
        if (failRemoves)
            throw KeyStoreError("fake keychain: delete failed");
        // Removing an account that isn't there does nothing and raises no error.
        items.remove(account);
    }

    // Only the three methods take this lock; a test touching the fields directly while other
    // threads are running must hold it itself.
    std::mutex mutex;
    QHash<QString, QByteArray> items;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    int reads = 0;
    int writes = 0;
    int removes = 0;
};

} // namespace vimo::test
