#pragma once

#include <QString>

namespace vimo {

// The one reverse-DNS identifier of the program: it names the data folder, the config folder, the keychain service,
// the log categories and, with ".internal" appended, the program's own clipboard marker.
inline constexpr const char kBundleIdentifier[] = "app.vimo.Vimo";

inline QString bundleIdentifier() {
    return QString::fromLatin1(kBundleIdentifier);
}

} // namespace vimo
