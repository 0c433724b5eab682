#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>

namespace vimo {

class KeyStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A store of small secrets by account name. read() answers absent only when there is no such item; every other
// failure throws KeyStoreError.
class KeychainAccessing {
public:
    virtual ~KeychainAccessing() = default;
    virtual std::optional<QByteArray> read(const QString& account) = 0;
    virtual void write(const QByteArray& bytes, const QString& account) = 0;
    virtual void remove(const QString& account) = 0; // "delete" in the design; a keyword here
};

} // namespace vimo
