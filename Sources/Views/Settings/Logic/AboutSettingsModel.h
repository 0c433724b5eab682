#pragma once

#include "Protocols/DateProviding.h"

#include <QCalendar>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>

namespace vimo {

// The About pane's lines, computed once when the model is made; it edits nothing.
class AboutSettingsModel final : public QObject {
    Q_OBJECT
public:
    // `info` holds the program's "CFBundleShortVersionString" and "CFBundleVersion" (see programInfo()); a key
    // that is missing or holds no string gives 1.0.0 and 1.
    AboutSettingsModel(const std::optional<QVariantMap>& info, const DateProviding& dateProvider,
                       const QCalendar& calendar, QObject* parent = nullptr);

    // "Version <short version> (<build>)".
    const QString& versionLine() const { return versionLine_; }
    // "© <this year> Belorsoft".
    const QString& copyright() const { return copyright_; }

    static const std::optional<QUrl>& feedbackURL();
    static const std::optional<QUrl>& allAppsURL();

    // This build's version keys.
    static QVariantMap programInfo();

private:
    QString versionLine_;
    QString copyright_;
};

} // namespace vimo
