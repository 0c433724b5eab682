/*
 * Builds the About pane's two text lines in the constructor from a map of version keys, a clock
 * and a calendar, and hands out two fixed links. The texts are not recomputed, so a model kept
 * across New Year goes on showing the old year.
 */
#include "Views/Settings/Logic/AboutSettingsModel.h"

#include <QTimeZone>

#ifndef VIMO_VERSION
// Applies when the build defines no version itself; such a definition has to be a string literal,
// since programInfo() puts it into QStringLiteral.
#define VIMO_VERSION "1.0.0"
#endif
#ifndef VIMO_BUILD_NUMBER
#define VIMO_BUILD_NUMBER "1"
#endif

namespace vimo {

namespace {

QString stringValue(const std::optional<QVariantMap>& info, const char* key, const char* fallback) {
    if (info) {
        const QVariant value = info->value(QString::fromLatin1(key));
        // The type is checked, not converted: a number 7 under the key gives the fallback, not
        // "7", and a missing key gives an invalid QVariant that falls through too.
        if (value.typeId() == QMetaType::QString)
            return value.toString();
    }
    return QString::fromLatin1(fallback);
}

std::optional<QUrl> url(const char* text) {
    const QUrl u(QString::fromLatin1(text), QUrl::StrictMode);
    return u.isValid() ? std::optional<QUrl>(u) : std::nullopt;
}

} // namespace

AboutSettingsModel::AboutSettingsModel(const std::optional<QVariantMap>& info, const DateProviding& dateProvider,
                                       const QCalendar& calendar, QObject* parent)
    : QObject(parent) {
    versionLine_ = QStringLiteral("Version ") + stringValue(info, "CFBundleShortVersionString", "1.0.0") +
                   QStringLiteral(" (") + stringValue(info, "CFBundleVersion", "1") + QStringLiteral(")");
    // Moved to the system time zone before the date is taken, so that around New Year the local
    // year counts.
    const QDate today = dateProvider.now().toDateTime().toTimeZone(QTimeZone::systemTimeZone()).date();
    copyright_ =
        QStringLiteral("\u00a9 ") + QString::number(calendar.partsFromDate(today).year) + QStringLiteral(" Belorsoft");
}

const std::optional<QUrl>& AboutSettingsModel::feedbackURL() {
    static const std::optional<QUrl> u = url("mailto:support@belorsoft.example");
    return u;
}

const std::optional<QUrl>& AboutSettingsModel::allAppsURL() {
    static const std::optional<QUrl> u = url("https://belorsoft.example/apps");
    return u;
}

QVariantMap AboutSettingsModel::programInfo() {
    return {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral(VIMO_VERSION)},
            {QStringLiteral("CFBundleVersion"), QStringLiteral(VIMO_BUILD_NUMBER)}};
}

} // namespace vimo
