#pragma once

#include "Protocols/Vaulting.h"

#include <QString>

namespace vimo {

// What went wrong in the vault. The message never carries key or payload bytes.
class CryptoVaultError final : public VaultError {
public:
    enum class Code {
        invalidKeyMaterial,  // the stored key is not exactly 32 bytes
        malformedCiphertext, // a sealed payload cannot be parsed or authenticated
        keyStoreFailure,     // the key store could not be read or written
        encryptionFailure,   // the cipher or the random source failed while sealing
    };

    CryptoVaultError(Code code, const QString& detail = {});

    Code code() const { return code_; }

private:
    Code code_;
};

} // namespace vimo
