/*
 * Turns a vault error code and an optional detail into the message text handed to the VaultError
 * base, while the code itself stays available for callers to branch on.
 */
#include "Engine/Secrets/VaultError.h"

namespace vimo {

namespace {

std::string describe(CryptoVaultError::Code code, const QString& detail) {
    QString text;
    switch (code) {
    case CryptoVaultError::Code::invalidKeyMaterial:
        text = QStringLiteral("invalid key material");
        break;
    case CryptoVaultError::Code::malformedCiphertext:
        text = QStringLiteral("malformed ciphertext");
        break;
    case CryptoVaultError::Code::keyStoreFailure:
        text = QStringLiteral("vault key store failed");
        break;
    case CryptoVaultError::Code::encryptionFailure:
        text = QStringLiteral("encryption failed");
        break;
    }
    // With a detail the result reads like "malformed ciphertext: too short"; without one it has no
    // trailing colon.
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text.toStdString();
}

} // namespace

CryptoVaultError::CryptoVaultError(Code code, const QString& detail)
    : VaultError(describe(code, detail)), code_(code) {}

} // namespace vimo
