#pragma once

#include "Protocols/KeychainAccessing.h"
#include "Protocols/Vaulting.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <mutex>
#include <optional>

namespace vimo {

// The account under which the vault key lives in whichever key store the vault is given.
inline constexpr char kVaultKeyAccount[] = "qjtjx-vbb-e4";

// Seals and opens payloads with AES-256-GCM under one key that it creates on first use. Sealed form: 12-byte nonce,
// ciphertext, 16-byte tag, no associated data. Throws CryptoVaultError.
class CryptoVault final : public Vaulting {
public:
    static constexpr int keyLength = 32;
    static constexpr int nonceLength = 12;
    static constexpr int tagLength = 16;
    static constexpr int overhead = nonceLength + tagLength;

    // No key work happens here; the store is first asked when something is sealed or opened.
    explicit CryptoVault(std::shared_ptr<KeychainAccessing> keychain);
    ~CryptoVault() override;

    CryptoVault(const CryptoVault&) = delete;
    CryptoVault& operator=(const CryptoVault&) = delete;

    QByteArray seal(const QByteArray& plain) override;
    QByteArray open(const QByteArray& sealed) override;

private:
    using Key = std::array<unsigned char, keyLength>;
    Key loadKey();

    std::shared_ptr<KeychainAccessing> keychain_;
    std::mutex lock_; // guards cachedKey_ and the first creation of the key
    std::optional<Key> cachedKey_;
};

} // namespace vimo
