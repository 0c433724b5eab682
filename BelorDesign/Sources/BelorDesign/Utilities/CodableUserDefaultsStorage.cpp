/*
 * Converts between JSON values and compact text, using a one-element array to carry scalars
 * through QJsonDocument, which takes only objects and arrays at the top level.
 */
#include "BelorDesign/Utilities/CodableUserDefaultsStorage.h"

namespace vimo::BelorJSONText {

QByteArray write(const QJsonValue& value) {
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar: written inside a one-element array, then unwrapped.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the two brackets: "[true]" becomes "true".
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QJsonValue> read(const QByteArray& text) {
    QJsonParseError error;
    const QByteArray trimmed = text.trimmed();
    if (trimmed.startsWith('{') || trimmed.startsWith('[')) {
        const QJsonDocument doc = QJsonDocument::fromJson(trimmed, &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    const QJsonDocument doc = QJsonDocument::fromJson('[' + trimmed + ']', &error);
    // The size check rejects text that is valid only inside the added brackets: "1,2" gives two
    // elements and empty text gives none.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

} // namespace vimo::BelorJSONText
