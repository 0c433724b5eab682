#pragma once

#include <QString>

namespace vimo {

// The updater library's namespace; the program splices its version into the product's user agent.
struct BelorUpdater {
    BelorUpdater() = delete;
    static QString libraryVersion() { return QStringLiteral("1.0"); }
};

} // namespace vimo
