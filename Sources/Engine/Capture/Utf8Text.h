#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <optional>

namespace vimo {

// Clipboard bytes as text only when they are valid UTF-8: a replacement character would change what is hashed,
// scanned and shown. An initial byte-order mark is kept as a character, like every other byte.
inline std::optional<QString> decodeUTF8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace vimo
