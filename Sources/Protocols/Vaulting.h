#pragma once

#include <QByteArray>
#include <stdexcept>

namespace vimo {

class VaultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Seals and opens byte strings (AES-256-GCM, combined form). Both throw VaultError.
class Vaulting {
public:
    virtual ~Vaulting() = default;
    virtual QByteArray seal(const QByteArray& plain) = 0;
    virtual QByteArray open(const QByteArray& sealed) = 0;
};

} // namespace vimo
