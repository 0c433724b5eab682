#pragma once

#include "Core/XdgPaths.h"

#include <QList>
#include <QMap>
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
    QMap<QString, QString> localizedNames; // Name[<locale>] by <locale>
    QString icon;                          // a theme icon name, or an absolute file path
    QString startupWMClass;
    QString execName;    // file name of Exec's program
    QString tryExecName; // file name of TryExec
    bool noDisplay = false;
    QStringList onlyShowIn;
    QStringList notShowIn;

    // The name for a message locale such as "de_AT.UTF-8@euro": lang_COUNTRY@MODIFIER, lang_COUNTRY,
    // lang@MODIFIER, lang, then the plain Name.
    QString localizedName(const QString& locale) const;
    // Whether a menu on these desktops ($XDG_CURRENT_DESKTOP) lists the entry: not NoDisplay, and OnlyShowIn and
    // NotShowIn allow it.
    bool isShown(const QStringList& currentDesktops) const;

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

class DesktopEntries {
public:
    DesktopEntries() = default;
    // Reads <dir>/applications and its direct subfolders below every data dir; the first dir holding an id wins
    // (Hidden=true there hides the id everywhere). Within one dir a file directly in "applications" comes before
    // a subfolder's file of the same id, and subfolders go by name.
    static DesktopEntries load(const QStringList& dataDirs = xdg::dataDirs());
    // The entry load() would give for `id`, found by the file names the id can have instead of by listing every
    // folder. Ids that cannot name a file there (a '/', a hidden name) give none.
    static std::optional<DesktopEntry> find(const QString& id, const QStringList& dataDirs = xdg::dataDirs());
    // The [Desktop Entry] group of one file; absent for anything that is not a usable Application entry.
    static std::optional<DesktopEntry> parse(const QByteArray& contents, const QString& id);

    // The locale desktop entries are read in: $LC_ALL, else $LC_MESSAGES, else $LANG.
    static QString messagesLocale();
    // $XDG_CURRENT_DESKTOP's names.
    static QStringList currentDesktops();

    const QList<DesktopEntry>& entries() const { return entries_; }
    std::optional<DesktopEntry> entry(const QString& id) const;
    // The entry of a window: StartupWMClass, then the id against WM_CLASS, then the executable's name.
    std::optional<DesktopEntry> match(const QString& wmClass, const QString& wmInstance,
                                      const QString& executableName) const;

private:
    QList<DesktopEntry> entries_;
};

} // namespace vimo
