/*
 * Reads and writes one flag as JSON text, turning exceptions from the store into a logged message
 * and a plain result. A flag remembers that a read problem was logged, so repeated reads don't
 * fill the log.
 */
#include "BelorUpdater/Backend/UpdaterDefaultsFlag.h"

#include "BelorUpdater/Backend/UpdaterLogging.h"

namespace vimo {

UpdaterDefaultsFlag::UpdaterDefaultsFlag(std::shared_ptr<UpdaterDefaults> defaults, QString key)
    : defaults_(std::move(defaults)), key_(std::move(key)) {}

QByteArray UpdaterDefaultsFlag::encode(bool value) {
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

// Only the exact lower-case words count: " true\n" gives true, while "True" and "1" give nothing.
std::optional<bool> UpdaterDefaultsFlag::decode(const QByteArray& text) {
    // JSON allows white space around a value.
    const QByteArray value = text.trimmed();
    if (value == "true")
        return true;
    if (value == "false")
        return false;
    return std::nullopt;
}

bool UpdaterDefaultsFlag::read() const {
    std::optional<QByteArray> stored;
    try {
        stored = defaults_->data(key_);
    } catch (const std::exception& e) {
        reportOnce(QString::fromUtf8(e.what()));
        return false;
    }
    if (!stored) {
        // An absent value is a read that worked, so the next problem is logged again.
        reported_ = false;
        return false;
    }
    const std::optional<bool> value = decode(*stored);
    if (!value) {
        reportOnce(QStringLiteral("the stored value is neither true nor false"));
        return false;
    }
    reported_ = false;
    return *value;
}

bool UpdaterDefaultsFlag::write(bool value) {
    try {
        defaults_->setData(key_, encode(value));
        // Reached only if the store did not throw; the service switches the framework only on this
        // result.
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcUpdater, "Could not store \"%s\": %s", qUtf8Printable(key_), e.what());
        return false;
    }
}

void UpdaterDefaultsFlag::reportOnce(const QString& problem) const {
    if (reported_)
        return;
    reported_ = true;
    qCWarning(lcUpdater, "\"%s\" reads as false: %s", qUtf8Printable(key_), qUtf8Printable(problem));
}

} // namespace vimo
