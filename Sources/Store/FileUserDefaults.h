#pragma once

#include "Store/UserDefaults.h"

namespace vimo {

// User defaults as one file per key in a private folder: by default $XDG_CONFIG_HOME/<identifier>. The folder is
// created 0700 on the first write; every value is written atomically (a fresh 0600 temporary file in the same
// folder, synced, renamed over the key, then the folder synced). Reading refuses symbolic links and anything that
// is not a regular file.
class FileUserDefaults final : public UserDefaults {
public:
    FileUserDefaults();
    explicit FileUserDefaults(QString folder);

    static QString defaultFolder();
    const QString& folder() const { return folder_; }

    std::optional<QByteArray> data(const QString& key) const override;
    void setData(const QString& key, const QByteArray& value) override;
    void remove(const QString& key) override;

private:
    QString folder_;
};

} // namespace vimo
