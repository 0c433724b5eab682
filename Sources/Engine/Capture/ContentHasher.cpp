#include "Engine/Capture/ContentHasher.h"

#include <openssl/evp.h>

namespace vimo {

QString ContentHasher::hash(const QByteArray& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // libcrypto's SHA-256 uses the CPU's hash instructions: a 5 MiB clip hashes in milliseconds.
    if (EVP_Digest(data.constData(), size_t(data.size()), digest, &length, EVP_sha256(), nullptr) != 1)
        qFatal("SHA-256 is not available");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QByteArray ContentHasher::trimmingOneTrailingNewline(const QByteArray& data) {
    if (data.endsWith("\r\n"))
        return data.chopped(2);
    if (data.endsWith('\r') || data.endsWith('\n'))
        return data.chopped(1);
    return data;
}

} // namespace vimo
