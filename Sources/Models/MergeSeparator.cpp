/*
 * Converts a merge separator to and from a JSON object whose single key names the case. Both
 * directions walk the same name table, and decoding failures go through one helper that fills in
 * an optional message.
 */
#include "Models/MergeSeparator.h"

#include <QJsonObject>

namespace vimo {

namespace {

struct CaseName {
    MergeSeparator::Kind kind;
    QLatin1String name;
};

// A kind without a row here cannot be decoded, and toJson would write it as newLine.
constexpr CaseName kCases[] = {
    {MergeSeparator::Kind::newLine, QLatin1String("newLine")},
    {MergeSeparator::Kind::blankLine, QLatin1String("blankLine")},
    {MergeSeparator::Kind::space, QLatin1String("space")},
    {MergeSeparator::Kind::comma, QLatin1String("comma")},
    {MergeSeparator::Kind::custom, QLatin1String("custom")},
};

// The caller may pass a null error pointer; the result is then just empty.
std::optional<MergeSeparator> fail(QString* error, QString message) {
    if (error)
        *error = std::move(message);
    return std::nullopt;
}

} // namespace

std::optional<MergeSeparator> MergeSeparator::fromJson(const QJsonValue& value, QString* error) {
    if (!value.isObject())
        return fail(error, QStringLiteral("Expected an object for the merge separator."));
    const QJsonObject object = value.toObject();
    if (object.size() != 1)
        return fail(error, QStringLiteral("Invalid number of keys found, expected one."));
    const QString key = object.begin().key();
    const QJsonValue payload = object.begin().value();
    for (const CaseName& c : kCases) {
        // The key is matched before the payload is checked, so an unknown name is reported as
        // unknown whatever its value is.
        if (key != c.name)
            continue;
        if (!payload.isObject())
            return fail(error, QStringLiteral("Expected an object for the case \"%1\".").arg(key));
        // Fixed separators need an object as payload but ignore what is in it: {"comma": {}} is
        // the written form.
        if (c.kind != Kind::custom)
            return MergeSeparator{c.kind, {}};
        const QJsonValue text = payload.toObject().value(QLatin1String("_0"));
        if (!text.isString())
            return fail(error, QStringLiteral("Expected a text under \"_0\" of the case \"custom\"."));
        // Empty text is accepted; only a missing or non-text value fails.
        return MergeSeparator::custom(text.toString());
    }
    return fail(error, QStringLiteral("Unknown merge separator \"%1\".").arg(key));
}

QJsonObject MergeSeparator::toJson() const {
    for (const CaseName& c : kCases) {
        if (c.kind != kind)
            continue;
        QJsonObject payload;
        if (kind == Kind::custom)
            payload.insert(QLatin1String("_0"), customText);
        return QJsonObject{{c.name, payload}};
    }
    // Reached only when the kind has no row in the table.
    return QJsonObject{{QLatin1String("newLine"), QJsonObject{}}};
}

} // namespace vimo
