#pragma once

#include "Core/XdgPaths.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vimo {

// The display name (Name=) of the application with this desktop-file id. An identifier of the documents' macOS
// applications (e.g. from a source marker) is looked up through its Linux aliases. Callable from any thread.
class SystemAppNameResolver {
public:
    static std::optional<QString> name(const QString& bundleID, const QStringList& dataDirs = xdg::dataDirs());
};

} // namespace vimo
