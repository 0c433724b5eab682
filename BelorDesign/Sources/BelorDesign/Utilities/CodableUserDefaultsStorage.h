#pragma once

#include "BelorDesign/Utilities/BelorDefaultsStoring.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <optional>

namespace vimo {

// How a value becomes JSON and back. Add a coding for a type of your own; decode answers absent for JSON that does
// not describe a Value.
template <typename Value> struct BelorJSONCoding;

template <> struct BelorJSONCoding<bool> {
    static QJsonValue encode(bool v) { return v; }
    static std::optional<bool> decode(const QJsonValue& j) {
        return j.isBool() ? std::optional(j.toBool()) : std::nullopt;
    }
};
template <> struct BelorJSONCoding<double> {
    static QJsonValue encode(double v) { return v; }
    static std::optional<double> decode(const QJsonValue& j) {
        return j.isDouble() ? std::optional(j.toDouble()) : std::nullopt;
    }
};
template <> struct BelorJSONCoding<int> {
    static QJsonValue encode(int v) { return v; }
    static std::optional<int> decode(const QJsonValue& j) {
        if (!j.isDouble())
            return std::nullopt;
        const double d = j.toDouble();
        if (d != double(int(d)))
            return std::nullopt;
        return int(d);
    }
};
template <> struct BelorJSONCoding<QString> {
    static QJsonValue encode(const QString& v) { return v; }
    static std::optional<QString> decode(const QJsonValue& j) {
        return j.isString() ? std::optional(j.toString()) : std::nullopt;
    }
};
template <> struct BelorJSONCoding<QStringList> {
    static QJsonValue encode(const QStringList& v) { return QJsonArray::fromStringList(v); }
    static std::optional<QStringList> decode(const QJsonValue& j) {
        if (!j.isArray())
            return std::nullopt;
        QStringList out;
        for (const QJsonValue& e : j.toArray()) {
            if (!e.isString())
                return std::nullopt;
            out.append(e.toString());
        }
        return out;
    }
};
template <> struct BelorJSONCoding<QJsonObject> {
    static QJsonValue encode(const QJsonObject& v) { return v; }
    static std::optional<QJsonObject> decode(const QJsonValue& j) {
        return j.isObject() ? std::optional(j.toObject()) : std::nullopt;
    }
};

namespace BelorJSONText {
// JSON text of any value, top-level scalars included ("true", "3", "\"a\"").
QByteArray write(const QJsonValue& value);
// The value of a JSON text, top-level scalars included; absent for text that is not JSON.
std::optional<QJsonValue> read(const QByteArray& text);
} // namespace BelorJSONText

// One JSON-coded value under one key of a defaults store. Decoding and encoding failures are silent: load()
// answers absent, save() leaves the stored value alone. Errors of the store itself reach the caller.
template <typename Value, typename Coding = BelorJSONCoding<Value>> class CodableUserDefaultsStorage {
public:
    CodableUserDefaultsStorage(QString key, BelorDefaultsStoring& defaults)
        : key_(std::move(key)), defaults_(defaults) {}

    const QString& key() const { return key_; }

    std::optional<Value> load() const {
        const std::optional<QByteArray> bytes = defaults_.data(key_);
        if (!bytes)
            return std::nullopt;
        const std::optional<QJsonValue> json = BelorJSONText::read(*bytes);
        if (!json)
            return std::nullopt;
        return Coding::decode(*json);
    }

    void save(const Value& value) {
        const QJsonValue json = Coding::encode(value);
        if (json.isUndefined())
            return;
        defaults_.setData(key_, BelorJSONText::write(json));
    }

    void remove() { defaults_.remove(key_); }

private:
    QString key_;
    BelorDefaultsStoring& defaults_;
};

} // namespace vimo
