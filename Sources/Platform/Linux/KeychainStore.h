#pragma once

#include "Protocols/KeychainAccessing.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vimo {

// Small secrets in the user's keyring through the Secret Service: one item per account, found by the attributes
// service = `service` and account = the account name, the secret bytes being the item's value. Calls are
// synchronous. Only "no such item" reads as absent; a locked item, a refused prompt or a missing service is an
// error.
class KeychainStore final : public KeychainAccessing {
public:
    // A Secret Service failure: the error domain and code it came with (status -1 when the item stayed locked or
    // its value could not be had). Two errors are equal when domain and status are.
    class KeychainError final : public KeyStoreError {
    public:
        KeychainError(QString domain, int status, const QString& message);
        const QString& domain() const { return domain_; }
        int status() const { return status_; }
        friend bool operator==(const KeychainError& a, const KeychainError& b) {
            return a.status_ == b.status_ && a.domain_ == b.domain_;
        }

    private:
        QString domain_;
        int status_;
    };

    explicit KeychainStore(QString service);

    const QString& service() const { return service_; }

    std::optional<QByteArray> read(const QString& account) override;
    // Updates the existing item in place, or adds one to the default collection.
    void write(const QByteArray& bytes, const QString& account) override;
    // Deleting an item that does not exist succeeds.
    void remove(const QString& account) override;

    friend bool operator==(const KeychainStore& a, const KeychainStore& b) { return a.service_ == b.service_; }

private:
    QString service_;
};

} // namespace vimo
