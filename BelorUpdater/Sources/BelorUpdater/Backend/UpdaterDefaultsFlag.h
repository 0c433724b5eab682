#pragma once

#include "BelorUpdater/Public/UpdaterDefaults.h"

#include <QString>
#include <memory>

namespace vimo {

// One Bool of the updater's, kept under one key as the JSON text `true` or `false`. Neither side throws: the
// user's choices are read on every redraw, and a store that fails must not take the caller down with it.
class UpdaterDefaultsFlag final {
public:
    UpdaterDefaultsFlag(std::shared_ptr<UpdaterDefaults> defaults, QString key);

    // The stored Bool; false when nothing is stored, when the value cannot be read and when it is not a Bool. The
    // last two are logged once, and again only after a read has worked in between.
    bool read() const;
    // Stores `value`; false, and logged, when the store refused it (what was stored before stays).
    bool write(bool value);

    const QString& key() const { return key_; }

    static QByteArray encode(bool value);
    static std::optional<bool> decode(const QByteArray& text);

private:
    void reportOnce(const QString& problem) const;

    std::shared_ptr<UpdaterDefaults> defaults_;
    QString key_;
    mutable bool reported_ = false;
};

} // namespace vimo
