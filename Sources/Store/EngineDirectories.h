#pragma once

#include <QString>

namespace vimo {

// The folders the composition root hands to the engine: the history's data folder and the throw-away folders of a
// session whose history could not be opened (and of user-interface test runs). The throw-away folders live in a
// per-user private folder, never under a shared, predictable name in /tmp.
namespace EngineDirectories {

inline constexpr char kFallbackPrefix[] = "vimo-fallback-";
inline constexpr char kUITestsPrefix[] = "vimo-uitests-";

// $XDG_DATA_HOME/<identifier>; not created here (the history database does that). In user-interface test runs:
// "vimo-uitests-<pid>" in the private folder, removed first. Throws std::runtime_error when a test run finds no
// private folder.
QString makeDataDirectory(bool isUITesting);

// The per-user private folder that holds fallback stores; empty when none can be had.
QString fallbackParentDirectory();

// A new, not yet existing "vimo-fallback-<UUID>" path in the private folder; empty when there is no private folder.
QString newFallbackStoreDirectory();

// At launch, before the history opens: deletes every entry of the private folder whose name begins
// "vimo-fallback-" or "vimo-uitests-". Links are removed, never followed. Failures are ignored. Returns how many
// entries went.
int removeStaleFallbackStores();

// Removes a file, a link or a whole folder without following any link inside it. True when nothing is left.
bool removeTreeWithoutFollowingLinks(const QString& path);

} // namespace EngineDirectories
} // namespace vimo
