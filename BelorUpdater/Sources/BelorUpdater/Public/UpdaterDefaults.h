#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace vimo {

// Raised by a defaults store for a value it cannot read or store. The message names the key and the reason, never
// the value.
class UpdaterDefaultsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Named byte values that outlive the process, where the updater keeps the user's choices; the host application
// hands in its own store.
class UpdaterDefaults {
public:
    virtual ~UpdaterDefaults() = default;

    // The value under `key`, absent when nothing is stored there. Throws UpdaterDefaultsError for a value that
    // exists but cannot be read.
    virtual std::optional<QByteArray> data(const QString& key) const = 0;
    // Replaces the value under `key` as a whole. Throws UpdaterDefaultsError when it cannot be stored.
    virtual void setData(const QString& key, const QByteArray& value) = 0;
};

// The updater's keys. Both hold a Bool.
namespace UpdaterDefaultsKeys {
inline QString automaticallyChecks() {
    return QStringLiteral("BelorUpdater.automaticallyChecks");
}
inline QString firstRunConsentRecorded() {
    return QStringLiteral("BelorUpdater.firstRunConsentRecorded");
}
} // namespace UpdaterDefaultsKeys

} // namespace vimo
