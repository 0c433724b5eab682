#pragma once

#include "Models/VimoSettings.h"
#include "Protocols/SettingsReading.h"
#include "Store/UserDefaults.h"

#include <QObject>
#include <QRecursiveMutex>
#include <functional>
#include <memory>

namespace vimo {

// Owns the one settings record of the running program. Every change goes through update(), which persists and
// publishes only when the record really changed. Publication is synchronous: willChange() and changed() are
// emitted on the writer's thread with the lock held, so connect with Qt::DirectConnection (subscribe() does) and a
// receiver may read snapshot() again.
class SettingsStore final : public QObject, public SettingsReading {
    Q_OBJECT
public:
    static constexpr const char* kSettingsKey = "vimo.settings.v1";
    static constexpr const char* kBackupKey = "vimo.settings.v1.backup";

    // Loads the stored record, applies the preset migration and writes the result back only when the migration
    // changed it. A stored record that cannot be read, or only in part, is copied under the backup key first, so
    // the next save loses nothing that only the original held.
    explicit SettingsStore(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);

    VimoSettings snapshot() const override;

    // Applies `change` to a copy of the record; when the copy differs, it becomes the record, is persisted and is
    // published.
    void update(const std::function<void(VimoSettings&)>& change);

    // Back to the defaults, except that a completed first run stays completed.
    void resetToDefaults();

    // Calls `receiver` at once with the current record, then with every changed record, synchronously on the
    // writer's thread, until `context` is destroyed or the connection is disconnected.
    QMetaObject::Connection subscribe(QObject* context, std::function<void(const VimoSettings&)> receiver);

    // False while the record in memory is not the one on disk: the last save failed, so the change holds only
    // until the program quits. True again after the next save that works.
    bool isSaved() const;

signals:
    // Sent immediately before the record is replaced.
    void willChange();
    // The new record, after it has been stored.
    void changed(const vimo::VimoSettings& settings);
    // isSaved() turned; sent after changed().
    void savedChanged(bool saved);

private:
    static VimoSettings load(UserDefaults& defaults);
    static void keepBackup(UserDefaults& defaults, const QByteArray& bytes);
    bool persist(const VimoSettings& settings);
    void commit(VimoSettings candidate); // steps shared by update and reset; lock held

    std::shared_ptr<UserDefaults> defaults_;
    mutable QRecursiveMutex lock_;
    VimoSettings storage_;
    bool saved_ = true;
};

} // namespace vimo
