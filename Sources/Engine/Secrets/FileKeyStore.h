#pragma once

#include "Protocols/KeychainAccessing.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vimo {

// A key-file failure, with the errno behind it (0 when there was none).
class FileKeyStoreError final : public KeyStoreError {
public:
    FileKeyStoreError(const QString& what, int errorNumber);
    int errorNumber() const { return errorNumber_; }

private:
    int errorNumber_;
};

// Small secrets as files: the bytes of account A live in <directory>/A.key. The folder is made 0700 when this store
// creates it, and a key file is 0600 from the moment it exists. A link in the key file's place is refused.
class FileKeyStore final : public KeychainAccessing {
public:
    explicit FileKeyStore(QString directory);

    const QString& directory() const { return directory_; }
    // Where the bytes of `account` live; throws FileKeyStoreError for a name that is not one plain file name.
    QString fileFor(const QString& account) const;
    // Whether anything, a link included, occupies that name.
    bool exists(const QString& account) const;

    std::optional<QByteArray> read(const QString& account) override;
    void write(const QByteArray& bytes, const QString& account) override;
    void remove(const QString& account) override;

    friend bool operator==(const FileKeyStore& a, const FileKeyStore& b) { return a.directory_ == b.directory_; }

private:
    QString directory_;
};

} // namespace vimo
