/*
 * Encrypts and decrypts byte arrays under a key that seal() and open() both fetch through
 * loadKey() before anything else. That key comes from the cached copy, else from the key store,
 * else from fresh random bytes that are stored before they are cached. lock_ covers this lookup
 * alone; the cipher work runs outside it, on a local copy of the key and a context of its own, so
 * a large payload doesn't hold up other callers.
 */
#include "Engine/Secrets/CryptoVault.h"

#include "Engine/Secrets/VaultError.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>

namespace vimo {

namespace {

using Code = CryptoVaultError::Code;

// A failed allocation leaves ctx null, which callers test before use; EVP_CIPHER_CTX_free accepts
// null, so the destructor needs no check.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// Wipes a copy of the key when it goes out of scope.
template <typename T> struct Wiped {
    T value;
    ~Wiped() { OPENSSL_cleanse(value.data(), value.size()); }
};

// EVP takes int lengths; large payloads go through in slices.
using UpdateFn = int (*)(EVP_CIPHER_CTX*, unsigned char*, int*, const unsigned char*, int);
bool updateAll(UpdateFn update, EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, qsizetype length,
               qsizetype& produced) {
    // 1 GiB fits in an int, so the narrowing below loses nothing: 2.5 GiB goes through as 1, 1 and
    // 0.5 GiB. An empty input makes no update call and succeeds with produced at 0.
    constexpr qsizetype slice = qsizetype(1) << 30;
    produced = 0;
    for (qsizetype done = 0; done < length;) {
        const int n = int(std::min(slice, length - done));
        int written = 0;
        if (update(ctx, out + produced, &written, in + done, n) != 1)
            return false;
        produced += written;
        done += n;
    }
    return true;
}

const unsigned char* bytes(const QByteArray& b) {
    return reinterpret_cast<const unsigned char*>(b.constData());
}
// The non-const data() detaches the array from implicitly shared copies, so writes through this
// pointer don't reach another QByteArray.
unsigned char* bytes(QByteArray& b) {
    return reinterpret_cast<unsigned char*>(b.data());
}

} // namespace

CryptoVault::CryptoVault(std::shared_ptr<KeychainAccessing> keychain) : keychain_(std::move(keychain)) {}

CryptoVault::~CryptoVault() {
    if (cachedKey_)
        OPENSSL_cleanse(cachedKey_->data(), cachedKey_->size());
}

CryptoVault::Key CryptoVault::loadKey() {
    // Held across the read and the write so that two first users create only one key.
    std::lock_guard guard(lock_);
    if (cachedKey_)
        return *cachedKey_;

    std::optional<QByteArray> stored;
    try {
        stored = keychain_->read(QString::fromLatin1(kVaultKeyAccount));
    } catch (const std::exception& e) {
        // A store that cannot answer must never look like an empty one: a new key would orphan every sealed item.
        throw CryptoVaultError(Code::keyStoreFailure, QString::fromUtf8(e.what()));
    }

    Key key{};
    if (stored) {
        // Kept in a flag so that the stored bytes are wiped before the throw as well as on
        // success.
        const bool valid = stored->size() == keyLength;
        if (valid)
            std::copy(stored->cbegin(), stored->cend(), key.begin());
        OPENSSL_cleanse(stored->data(), stored->size());
        if (!valid)
            throw CryptoVaultError(Code::invalidKeyMaterial);
        cachedKey_ = key;
        return key;
    }

    if (RAND_bytes(key.data(), keyLength) != 1)
        throw CryptoVaultError(Code::encryptionFailure, QStringLiteral("no random bytes for a new key"));
    QByteArray raw(reinterpret_cast<const char*>(key.data()), keyLength);
    try {
        // Stored before it is cached: when the write fails, nothing has been sealed under this key
        // and the next call starts again from the read.
        keychain_->write(raw, QString::fromLatin1(kVaultKeyAccount));
    } catch (const std::exception& e) {
        OPENSSL_cleanse(raw.data(), raw.size());
        OPENSSL_cleanse(key.data(), key.size());
        throw CryptoVaultError(Code::keyStoreFailure, QString::fromUtf8(e.what()));
    }
    OPENSSL_cleanse(raw.data(), raw.size());
    cachedKey_ = key;
    return key;
}

QByteArray CryptoVault::seal(const QByteArray& plain) {
    Wiped<Key> key{loadKey()};

    QByteArray out(overhead + plain.size(), Qt::Uninitialized);
    // GCM ciphertext is as long as its input, so 5 plain bytes give 33: nonce at 0 to 11,
    // ciphertext at 12 to 16, tag at 17 to 32.
    unsigned char* nonce = bytes(out);
    unsigned char* body = nonce + nonceLength;
    unsigned char* tag = body + plain.size();
    // Repeating a nonce under the same key breaks GCM's secrecy and authentication, so every call
    // draws a new one.
    if (RAND_bytes(nonce, nonceLength) != 1)
        throw CryptoVaultError(Code::encryptionFailure, QStringLiteral("no random bytes for a nonce"));

    CipherContext c;
    qsizetype written = 0;
    int finalWritten = 0;
    // The order matters: the tag can be fetched only after the final call, and the && chain stops
    // at the first step that fails.
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.value.data(), nonce) != 1 ||
        !updateAll(EVP_EncryptUpdate, c.ctx, body, bytes(plain), plain.size(), written) ||
        EVP_EncryptFinal_ex(c.ctx, body + written, &finalWritten) != 1 || written + finalWritten != plain.size() ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, tagLength, tag) != 1)
        throw CryptoVaultError(Code::encryptionFailure);
    return out;
}

QByteArray CryptoVault::open(const QByteArray& sealed) {
    Wiped<Key> key{loadKey()};

    // An empty payload seals to exactly 28 bytes; anything shorter would make bodyLength negative.
    if (sealed.size() < overhead)
        throw CryptoVaultError(Code::malformedCiphertext);
    const qsizetype bodyLength = sealed.size() - overhead;
    const unsigned char* nonce = bytes(sealed);
    const unsigned char* body = nonce + nonceLength;
    // The tag buffer must be writable for the ctrl call.
    std::array<unsigned char, tagLength> tag{};
    std::copy(body + bodyLength, body + bodyLength + tagLength, tag.begin());

    QByteArray plain(bodyLength, Qt::Uninitialized);
    CipherContext c;
    qsizetype written = 0;
    int finalWritten = 0;
    // The expected tag has to be set before the final call, which does the comparison. A wrong key
    // and an altered byte both show up there, not in the updates, so plain is unverified until
    // that call returns 1.
    const bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.value.data(), nonce) == 1 &&
                    updateAll(EVP_DecryptUpdate, c.ctx, bytes(plain), body, bodyLength, written) &&
                    EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, tagLength, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(c.ctx, bytes(plain) + written, &finalWritten) == 1;
    if (!ok) {
        // Unauthenticated plaintext must not linger in memory.
        OPENSSL_cleanse(plain.data(), plain.size());
        throw CryptoVaultError(Code::malformedCiphertext);
    }
    return plain;
}

} // namespace vimo
