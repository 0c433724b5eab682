#pragma once

#include <QString>

// The XDG base directories, read from the environment each call so tests can point them at temporary folders.
namespace vimo::xdg {

QString dataHome();     // $XDG_DATA_HOME, else ~/.local/share
QString configHome();   // $XDG_CONFIG_HOME, else ~/.config
QString cacheHome();    // $XDG_CACHE_HOME, else ~/.cache
QStringList dataDirs(); // dataHome() then $XDG_DATA_DIRS (default /usr/local/share:/usr/share)

// A folder only this user can enter: $XDG_RUNTIME_DIR when it is set, owned by us and 0700; else a
// "vimo-<uid>" folder under the temporary directory, created 0700 and checked to be ours and not a link.
// Returns an empty string when no such folder can be had.
QString privateRuntimeDir();

// Creates `path` (and parents) and sets the last component to `mode`. False when it is not a real directory
// afterwards.
bool makePrivateDirectory(const QString& path, unsigned mode = 0700);

} // namespace vimo::xdg
