/*
 * Converts an application reference to and from a JSON object.
 */
#include "Models/AppRef.h"

#include "Models/JsonReading.h"

namespace vimo {

std::optional<AppRef> AppRef::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto bundleID = json::readString(object.value(QLatin1String("bundleID")));
    const auto name = json::readString(object.value(QLatin1String("name")));
    // A missing key reads as undefined, which is not text, so it fails here like a wrong type
    // does; empty text passes, and extra keys are ignored.
    if (!bundleID || !name)
        return std::nullopt;
    return AppRef{*bundleID, *name};
}

QJsonObject AppRef::toJson() const {
    return QJsonObject{{QLatin1String("bundleID"), bundleID}, {QLatin1String("name"), name}};
}

} // namespace vimo
