#pragma once

#include "Models/AppRef.h"

#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

namespace vimo {

// One user find-and-replace rule.
struct CleanupRule {
    // anyApp when `app` is absent; otherwise the rule applies only to text from that application.
    struct Scope {
        std::optional<AppRef> app;

        static Scope anyApp() { return {}; }
        static Scope forApp(AppRef a) { return Scope{std::move(a)}; }
        bool isAnyApp() const { return !app.has_value(); }
        friend bool operator==(const Scope&, const Scope&) = default;
    };

    enum class MatchKind { regex, text };

    QUuid id;
    QString name;
    Scope scope;
    MatchKind matchKind = MatchKind::text;
    QString pattern;
    QString replacement;
    bool isEnabled = true;

    // The canonical 36-character upper-case form, also the rule's identifier in cleanup results.
    QString idString() const { return id.toString(QUuid::WithoutBraces).toUpper(); }

    // All seven keys are required; any problem makes the whole rule fail to decode.
    static std::optional<CleanupRule> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;

    friend bool operator==(const CleanupRule&, const CleanupRule&) = default;
};

inline QString rawValue(CleanupRule::MatchKind k) {
    return k == CleanupRule::MatchKind::regex ? QStringLiteral("regex") : QStringLiteral("text");
}

} // namespace vimo
