#include "Store/SettingsStore.h"

#include "Core/Logging.h"

#include <QMutexLocker>

namespace vimo {

namespace {
QString key(const char* k) {
    return QString::fromLatin1(k);
}
} // namespace

SettingsStore::SettingsStore(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)) {
    QMutexLocker locker(&lock_);
    const VimoSettings loaded = load(*defaults_);
    storage_ = loaded.migratingAppPresets();
    if (storage_ != loaded)
        saved_ = persist(storage_);
}

VimoSettings SettingsStore::load(UserDefaults& defaults) {
    std::optional<QByteArray> bytes;
    try {
        bytes = defaults.data(key(kSettingsKey));
    } catch (const UserDefaultsError& e) {
        qCWarning(lcApp) << "Could not read the settings; using the defaults:" << e.what();
        return VimoSettings::defaults();
    }
    if (!bytes)
        return VimoSettings::defaults();
    QStringList unread;
    const auto decoded = VimoSettings::fromJson(*bytes, &unread);
    // Keep what we could not read so that nothing the user had is lost; the record itself stays in place until the
    // next real change overwrites it. A record that decoded only in part is kept the same way, since the next save
    // would drop what it could not carry.
    if ((!decoded || !unread.isEmpty()) && !bytes->isEmpty()) {
        if (decoded)
            qCWarning(lcApp) << "Some settings could not be taken as written; a copy of the stored record is kept:"
                             << unread.join(u", ");
        keepBackup(defaults, *bytes);
    }
    return decoded.value_or(VimoSettings::defaults());
}

void SettingsStore::keepBackup(UserDefaults& defaults, const QByteArray& bytes) {
    try {
        // The same partly readable record is met at every start until it is next saved; write its copy once.
        if (defaults.data(key(kBackupKey)) == bytes)
            return;
    } catch (const UserDefaultsError&) {
        // An unreadable backup is replaced below.
    }
    try {
        defaults.setData(key(kBackupKey), bytes);
    } catch (const UserDefaultsError& e) {
        qCWarning(lcApp) << "Could not keep a copy of the unreadable settings:" << e.what();
    }
}

bool SettingsStore::persist(const VimoSettings& settings) {
    try {
        defaults_->setData(key(kSettingsKey), settings.toJson());
        return true;
    } catch (const UserDefaultsError& e) {
        // The change still holds in memory and is published; the stored record stays as it was.
        qCWarning(lcApp) << "Could not save the settings:" << e.what();
        return false;
    }
}

VimoSettings SettingsStore::snapshot() const {
    QMutexLocker locker(&lock_);
    return storage_;
}

void SettingsStore::update(const std::function<void(VimoSettings&)>& change) {
    QMutexLocker locker(&lock_);
    VimoSettings copy = storage_;
    change(copy);
    commit(std::move(copy));
}

void SettingsStore::resetToDefaults() {
    QMutexLocker locker(&lock_);
    VimoSettings fresh = VimoSettings::defaults();
    fresh.hasCompletedOnboarding = storage_.hasCompletedOnboarding;
    commit(std::move(fresh));
}

void SettingsStore::commit(VimoSettings candidate) {
    if (candidate == storage_)
        return;
    emit willChange();
    storage_ = candidate;
    const bool saved = persist(candidate);
    emit changed(candidate);
    if (saved != saved_) {
        saved_ = saved;
        emit savedChanged(saved);
    }
}

bool SettingsStore::isSaved() const {
    QMutexLocker locker(&lock_);
    return saved_;
}

QMetaObject::Connection SettingsStore::subscribe(QObject* context, std::function<void(const VimoSettings&)> receiver) {
    // Under the lock, so no change can slip in between the first value and the connection.
    QMutexLocker locker(&lock_);
    auto connection = connect(this, &SettingsStore::changed, context, receiver, Qt::DirectConnection);
    receiver(storage_);
    return connection;
}

} // namespace vimo
