/*
 * Converts a cleanup rule to and from JSON, strictly: decoding gives either a complete rule or
 * nothing. fromJson first reads the plain values, then passes the id, match kind and scope through
 * their own parsers, each of which can reject the rule. toJson writes the same keys and scope
 * shape, so its output can be read back.
 */
#include "Models/CleanupRule.h"

#include "Models/JsonReading.h"

#include <QJsonObject>

namespace vimo {

namespace {

// ASCII only, unlike QChar::isDigit, which also accepts decimal digits of other scripts.
bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

std::optional<CleanupRule::MatchKind> matchKindFromRawValue(const QString& raw) {
    // Compares against rawValue(), the same function toJson writes with, so the two directions
    // cannot drift apart. The match is case-sensitive.
    for (auto k : {CleanupRule::MatchKind::regex, CleanupRule::MatchKind::text})
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

// The standard 36-character hyphenated form, either case; braces and other spellings are not UUIDs here.
std::optional<QUuid> parseUuid(const QString& text) {
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // These positions split the text into groups of 8, 4, 4, 4 and 12 digits.
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? c != QLatin1Char('-') : !isHexDigit(c))
            return std::nullopt;
    }
    // QUuid answers the nil UUID for bad text too; the text is known good here, so nil really is nil.
    return QUuid::fromString(text);
}

std::optional<CleanupRule::Scope> scopeFromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // The single key names the case, so an empty object or one with two cases is ambiguous and
    // refused.
    if (object.size() != 1)
        return std::nullopt; // "Invalid number of keys found, expected one."
    const QString key = object.begin().key();
    const QJsonValue payload = object.begin().value();
    if (!payload.isObject())
        return std::nullopt;
    if (key == QLatin1String("anyApp"))
        return CleanupRule::Scope::anyApp();
    if (key == QLatin1String("app")) {
        // The application sits one level down: {"app": {"_0": {"bundleID": ..., "name": ...}}}.
        // The anyApp case needs an object too, but its contents are not looked at.
        const auto app = AppRef::fromJson(payload.toObject().value(QLatin1String("_0")));
        if (!app)
            return std::nullopt;
        return CleanupRule::Scope::forApp(*app);
    }
    return std::nullopt;
}

QJsonObject scopeToJson(const CleanupRule::Scope& scope) {
    if (!scope.app)
        return QJsonObject{{QLatin1String("anyApp"), QJsonObject{}}};
    return QJsonObject{{QLatin1String("app"), QJsonObject{{QLatin1String("_0"), scope.app->toJson()}}}};
}

} // namespace

std::optional<CleanupRule> CleanupRule::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto idText = json::readString(o.value(QLatin1String("id")));
    const auto name = json::readString(o.value(QLatin1String("name")));
    const auto pattern = json::readString(o.value(QLatin1String("pattern")));
    const auto replacement = json::readString(o.value(QLatin1String("replacement")));
    const auto matchKindText = json::readString(o.value(QLatin1String("matchKind")));
    const auto isEnabled = json::readBool(o.value(QLatin1String("isEnabled")));
    if (!idText || !name || !pattern || !replacement || !matchKindText || !isEnabled)
        return std::nullopt;
    const auto id = parseUuid(*idText);
    const auto matchKind = matchKindFromRawValue(*matchKindText);
    // A missing scope arrives as an undefined value and fails the object test; it does not fall
    // back to anyApp.
    const auto scope = scopeFromJson(o.value(QLatin1String("scope")));
    if (!id || !matchKind || !scope)
        return std::nullopt;
    // The values follow the declaration order of the fields. Name, pattern and replacement are all
    // strings, so swapping them would still compile.
    return CleanupRule{*id, *name, *scope, *matchKind, *pattern, *replacement, *isEnabled};
}

QJsonObject CleanupRule::toJson() const {
    // The id is written in upper case, so a rule read with a lower-case id is saved in a different
    // spelling but keeps the same UUID.
    return QJsonObject{
        {QLatin1String("id"), idString()},
        {QLatin1String("name"), name},
        {QLatin1String("scope"), scopeToJson(scope)},
        {QLatin1String("matchKind"), rawValue(matchKind)},
        {QLatin1String("pattern"), pattern},
        {QLatin1String("replacement"), replacement},
        {QLatin1String("isEnabled"), isEnabled},
    };
}

} // namespace vimo
