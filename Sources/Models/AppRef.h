#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace vimo {

// An application: bundle identifier and display name.
struct AppRef {
    QString bundleID;
    QString name;

    // JSON form {"bundleID": ..., "name": ...}; both keys required text.
    static std::optional<AppRef> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;

    friend bool operator==(const AppRef&, const AppRef&) = default;
};

inline size_t qHash(const AppRef& app, size_t seed = 0) noexcept { return qHashMulti(seed, app.bundleID, app.name); }

} // namespace vimo
