#pragma once

#include <QIcon>
#include <QString>

namespace vimo {

// The icon of an installed application, for the settings window's application chips and chooser. GUI thread only.
class AppIconProviding {
public:
    virtual ~AppIconProviding() = default;
    // A null icon when the application is not installed or names no icon the system has.
    virtual QIcon icon(const QString& bundleID) = 0;
};

} // namespace vimo
