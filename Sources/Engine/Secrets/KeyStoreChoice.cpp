#include "Engine/Secrets/KeyStoreChoice.h"

#include "Core/Logging.h"
#include "Engine/Secrets/CryptoVault.h"

#include <openssl/crypto.h>

namespace vimo::KeyStoreChoice {

namespace {

void logFailure(const std::exception& e) {
    qCCritical(lcApp, "Vault key migration failed: %s", e.what());
}

} // namespace

std::shared_ptr<KeychainAccessing> choose(const CodeSigningInfo& signing, const QString& dataDirectory,
                                          const KeychainFactory& makeKeychain) {
    auto file = std::make_shared<FileKeyStore>(dataDirectory);
    if (!signing.isTeamSigned())
        return file;
    return migratingToKeychain(*file, makeKeychain());
}

std::shared_ptr<KeychainAccessing> migratingToKeychain(const FileKeyStore& from,
                                                       std::shared_ptr<KeychainAccessing> keychain) {
    const QString account = QString::fromLatin1(kVaultKeyAccount);

    auto fileStore = std::make_shared<FileKeyStore>(from);

    // 1. A key already in the keychain is the one in use; the file is left alone. A keychain that cannot answer
    //    is not an empty one: migrating then could replace the real key, so nothing moves and the file stays. While
    //    a key file is there it stays the store for this run: a keychain that answers "no key" later in the run
    //    would otherwise have the vault mint a new key beside it.
    try {
        std::optional<QByteArray> existing = keychain->read(account);
        if (existing) {
            OPENSSL_cleanse(existing->data(), existing->size());
            return keychain;
        }
    } catch (const std::exception& e) {
        logFailure(e);
        try {
            if (fileStore->exists(account))
                return fileStore;
        } catch (const std::exception&) {
        }
        return keychain;
    }

    // 2. No key file: nothing to move.
    try {
        if (!fileStore->exists(account))
            return keychain;
    } catch (const std::exception& e) {
        logFailure(e);
        return keychain;
    }

    // 3. A key file that cannot be read still holds the key of everything sealed so far; keep the vault on it so
    //    that it reports the error instead of creating a second key.
    std::optional<QByteArray> bytes;
    try {
        bytes = fileStore->read(account);
    } catch (const std::exception& e) {
        logFailure(e);
        return fileStore;
    }
    if (!bytes) // gone between the two looks
        return keychain;

    // 4. Copy into the keychain; on failure the file stays the key store for this run and the next launch retries.
    try {
        keychain->write(*bytes, account);
    } catch (const std::exception& e) {
        OPENSSL_cleanse(bytes->data(), bytes->size());
        logFailure(e);
        return fileStore;
    }
    OPENSSL_cleanse(bytes->data(), bytes->size());

    // 5. The keychain copy is the one used from now on, even if the file cannot be removed.
    try {
        fileStore->remove(account);
    } catch (const std::exception& e) {
        logFailure(e);
    }
    return keychain;
}

} // namespace vimo::KeyStoreChoice
