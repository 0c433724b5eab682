#pragma once

#include "Core/XdgPaths.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vimo {

// One application entry of the XDG desktop-entry folders. `id` is the desktop-file id (the file's path below
// "applications" with '/' turned into '-', without ".desktop") and is what the program uses as an application's
// identifier on Linux. Exec is read only to learn the program's file name; it is never run.
struct DesktopEntry {
    QString id;
    QString name;
    QString startupWMClass;
    QString execName;    // file name of Exec's program
    QString tryExecName; // file name of TryExec
    bool noDisplay = false;

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

class DesktopEntries {
public:
    DesktopEntries() = default;
    // Reads <dir>/applications below every data dir; the first dir holding an id wins (Hidden=true there hides
    // the id everywhere).
    static DesktopEntries load(const QStringList& dataDirs = xdg::dataDirs());
    // The [Desktop Entry] group of one file; absent for anything that is not a usable Application entry.
    static std::optional<DesktopEntry> parse(const QByteArray& contents, const QString& id);

    const QList<DesktopEntry>& entries() const { return entries_; }
    std::optional<DesktopEntry> entry(const QString& id) const;
    // The entry of a window: StartupWMClass, then the id against WM_CLASS, then the executable's name.
    std::optional<DesktopEntry> match(const QString& wmClass, const QString& wmInstance,
                                      const QString& executableName) const;

private:
    QList<DesktopEntry> entries_;
};

} // namespace vimo
