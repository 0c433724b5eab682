#pragma once

#include "Protocols/Vaulting.h"

#include <QCryptographicHash>
#include <atomic>

namespace vimo::test {

// A reversible stand-in for the real vault with the same sealed layout (12-byte nonce, body, 16-byte tag): the body
// is the plain bytes XOR a nonce-derived stream, the tag a digest, so a flipped byte fails to open. Either operation
// can be told to fail.
class FakeVault final : public Vaulting {
public:
    static constexpr int overhead = 28;

    std::atomic<bool> failSeal{false};
    std::atomic<bool> failOpen{false};
    std::atomic<int> sealCount{0};
    std::atomic<int> openCount{0};

    QByteArray seal(const QByteArray& plain) override {
        if (failSeal)
            throw VaultError("fake vault: sealing refused");
        ++sealCount;
        const quint64 n = nonce_.fetch_add(1);
        QByteArray nonce(12, '\0');
        for (int i = 0; i < 8; ++i)
            nonce[i] = char((n >> (8 * i)) & 0xff);
        return nonce + transform(nonce, plain) + tag(nonce, plain);
    }

    QByteArray open(const QByteArray& sealed) override {
        if (failOpen)
            throw VaultError("fake vault: opening refused");
        ++openCount;
        if (sealed.size() < overhead)
            throw VaultError("malformed ciphertext");
        const QByteArray nonce = sealed.left(12);
        const QByteArray plain = transform(nonce, sealed.mid(12, sealed.size() - overhead));
        if (tag(nonce, plain) != sealed.right(16))
            throw VaultError("malformed ciphertext");
        return plain;
    }

private:
    static QByteArray transform(const QByteArray& nonce, const QByteArray& bytes) {
        QByteArray out = bytes;
        const QByteArray stream = QCryptographicHash::hash(nonce, QCryptographicHash::Sha256);
        for (qsizetype i = 0; i < out.size(); ++i)
            out[i] = char(out[i] ^ stream[i % stream.size()] ^ char(i * 131));
        return out;
    }
    static QByteArray tag(const QByteArray& nonce, const QByteArray& plain) {
        return QCryptographicHash::hash(nonce + plain, QCryptographicHash::Sha256).left(16);
    }

    std::atomic<quint64> nonce_{1};
};

} // namespace vimo::test
