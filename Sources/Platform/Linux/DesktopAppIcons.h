#pragma once

#include "Platform/AppIconProviding.h"
#include "Platform/Linux/WorkspaceAppInstallChecker.h"

#include <QHash>

namespace vimo {

// Application icons from the desktop entries' Icon keys: a theme icon by name (QIcon::fromTheme) or an absolute
// file. Kept per identifier for the life of the object, misses too, since chips ask on every paint.
class DesktopAppIcons final : public AppIconProviding {
public:
    explicit DesktopAppIcons(WorkspaceAppInstallChecker checker = {}) : checker_(std::move(checker)) {}

    QIcon icon(const QString& bundleID) override;

private:
    WorkspaceAppInstallChecker checker_;
    QHash<QString, QIcon> icons_;
};

} // namespace vimo
