/*
 * Keeps settings as raw bytes in a hash guarded by a mutex. The overridden methods serve the code
 * under test, while seed(), writes() and value() let a test prepare and inspect the state without
 * disturbing the write log.
 */
#pragma once

#include "Store/UserDefaults.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace vimo::test {

// In-memory user defaults that count writes and can be told to fail.
class FakeUserDefaults final : public UserDefaults {
public:
    std::optional<QByteArray> data(const QString& key) const override {
        QMutexLocker locker(&mutex_);
        if (failReads)
            throw UserDefaultsError("read refused");
        const auto it = values_.constFind(key);
        if (it == values_.constEnd())
            return std::nullopt;
        return *it;
    }
    void setData(const QString& key, const QByteArray& value) override {
        QMutexLocker locker(&mutex_);
        // Checked before either container changes, so a refused write keeps the old value and is
        // not logged.
        if (failWrites)
            throw UserDefaultsError("write refused");
        values_.insert(key, value);
        // Logs the key on each successful write, in order and with repeats, even when the value is
        // unchanged.
        writes_.append(key);
    }
    void remove(const QString& key) override {
        QMutexLocker locker(&mutex_);
        // Removal ignores failWrites and leaves no entry in the log.
        values_.remove(key);
    }

    // Sets a value without counting it as a write of the code under test.
    void seed(const QString& key, const QByteArray& value) {
        QMutexLocker locker(&mutex_);
        values_.insert(key, value);
    }
    QStringList writes() const {
        QMutexLocker locker(&mutex_);
        return writes_;
    }
    // Ignores failReads, so a test can check what is stored while reads are set to fail.
    std::optional<QByteArray> value(const QString& key) const {
        QMutexLocker locker(&mutex_);
        return values_.contains(key) ? std::optional<QByteArray>(values_.value(key)) : std::nullopt;
    }

    bool failReads = false;
    bool failWrites = false;

private:
    // Mutable because the const readers must lock it too.
    mutable QMutex mutex_;
    QHash<QString, QByteArray> values_;
    QStringList writes_;
};

} // namespace vimo::test
