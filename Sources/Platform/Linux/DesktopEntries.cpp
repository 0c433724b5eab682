/*
 * Reads XDG desktop-entry files into records and finds the record that belongs to an id or a
 * window. load() walks the applications folder of each data dir and lets the first file of an id
 * decide; find() reaches the same file by trying the paths the id can stand for. Both pass the
 * contents to parse(), which turns away what is not a usable application. The search order of
 * load() and find() must stay in step, or the two would give different entries for one id.
 */
#include "Platform/Linux/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace vimo {

namespace {

// A longer file is parsed only up to this size; keys beyond it are not seen.
constexpr qint64 kMaxEntryBytes = 256 * 1024;

QString baseName(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// The program of an Exec or TryExec line: the first word (quotes honoured), skipping an "env VAR=value" prefix.
QString programName(const QString& exec) {
    // Words end at unquoted spaces. Quotes are dropped and a backslash keeps the next character as
    // it is, so "/opt/My App/run" %U, with its quotes, gives run.
    QStringList words;
    QString current;
    bool quoted = false;
    bool escaped = false;
    for (QChar ch : exec) {
        if (escaped) {
            current += ch;
            escaped = false;
        } else if (ch == QLatin1Char('\\')) {
            escaped = true;
        } else if (ch == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (ch.isSpace() && !quoted) {
            if (!current.isEmpty())
                words.append(current);
            current.clear();
            // Only the program near the start matters, so a very long line is not split to its
            // end.
            if (words.size() > 16)
                break;
        } else {
            current += ch;
        }
    }
    if (!current.isEmpty())
        words.append(current);
    qsizetype i = 0;
    // For env LANG=C /usr/bin/foo %U the first two words are skipped and the result is foo. A line
    // with nothing after the prefix gives an empty name.
    if (i < words.size() && baseName(words[i]) == QLatin1String("env")) {
        ++i;
        while (i < words.size() && (words[i].contains(QLatin1Char('=')) || words[i].startsWith(QLatin1Char('-'))))
            ++i;
    }
    return i < words.size() ? baseName(words[i]) : QString();
}

bool isTrue(const QString& value) {
    // Only a lower-case "true" counts; "True" and "1" read as false.
    return value.trimmed() == QLatin1String("true");
}

QStringList stringList(const QString& value) {
    QStringList list = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& item : list)
        item = item.trimmed();
    list.removeAll(QString());
    return list;
}

constexpr QLatin1String kSuffix(".desktop");

// A name `id` can be read from: neither empty nor hidden.
bool isVisibleName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.'));
}

std::optional<DesktopEntry> readEntry(const QString& path, const QString& id) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DesktopEntries::parse(file.read(kMaxEntryBytes), id);
}

QStringList desktopFiles(const QDir& dir) {
    QStringList names = dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::CaseSensitive);
    names.removeIf([](const QString& name) { return !isVisibleName(name); });
    names.sort();
    return names;
}

// Every desktop file of one applications folder with its id, in the order that decides between equal ids: the
// folder's own files, then each direct subfolder's (by name). Deeper folders are not read.
QList<std::pair<QString, QString>> desktopFilesByID(const QString& root) {
    QList<std::pair<QString, QString>> files;
    const QDir dir(root);
    for (const QString& name : desktopFiles(dir))
        files.append({name.chopped(kSuffix.size()), dir.filePath(name)});
    QStringList subfolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Two subfolders can yield one id: a/b-c and a-b/c are both a-b-c. Sorting puts a before a-b,
    // which is the order in which find() tries them.
    subfolders.sort();
    for (const QString& sub : subfolders) {
        const QDir subdir(dir.filePath(sub));
        for (const QString& name : desktopFiles(subdir))
            files.append({sub + QLatin1Char('-') + name.chopped(kSuffix.size()), subdir.filePath(name)});
    }
    return files;
}

} // namespace

std::optional<DesktopEntry> DesktopEntries::parse(const QByteArray& contents, const QString& id) {
    DesktopEntry entry;
    entry.id = id;
    bool inMain = false;
    bool sawMain = false;
    QString type;
    bool hidden = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (sawMain && inMain)
                break; // only the main group counts
            inMain = line == QLatin1String("[Desktop Entry]");
            sawMain = sawMain || inMain;
            continue;
        }
        if (!inMain)
            continue;
        // Split at the first '=' only, so the value of Exec=env A=b prog keeps its own. Lines with
        // no '=' or nothing before it are skipped.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        // For Name[de], eight characters long, mid(5, 2) below cuts out de; Name[] has only six
        // characters and is passed over. When a key is repeated, the last one counts.
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key.startsWith(QLatin1String("Name[")) && key.endsWith(QLatin1Char(']')) && key.size() > 6)
            entry.localizedNames.insert(key.mid(5, key.size() - 6), value);
        else if (key == QLatin1String("Icon"))
            entry.icon = value;
        else if (key == QLatin1String("OnlyShowIn"))
            entry.onlyShowIn = stringList(value);
        else if (key == QLatin1String("NotShowIn"))
            entry.notShowIn = stringList(value);
        else if (key == QLatin1String("StartupWMClass"))
            entry.startupWMClass = value;
        else if (key == QLatin1String("Exec"))
            entry.execName = programName(value);
        else if (key == QLatin1String("TryExec"))
            entry.tryExecName = programName(value);
        else if (key == QLatin1String("NoDisplay"))
            entry.noDisplay = isTrue(value);
        else if (key == QLatin1String("Hidden"))
            hidden = isTrue(value);
    }
    // Hidden=true drops the entry here, while NoDisplay is kept as a field: such an entry stays
    // out of menus, yet match() can still find it for a window.
    if (!sawMain || type != QLatin1String("Application") || hidden || entry.name.isEmpty())
        return std::nullopt;
    return entry;
}

DesktopEntries DesktopEntries::load(const QStringList& dataDirs) {
    DesktopEntries result;
    QSet<QString> seen;
    for (const QString& dataDir : dataDirs) {
        for (const auto& [id, path] : desktopFilesByID(QDir(dataDir).filePath(QStringLiteral("applications")))) {
            if (seen.contains(id))
                continue; // an earlier data dir or file has this id (possibly hiding it)
            // Marked before the file is read, so a file that cannot be opened or that parse()
            // rejects still keeps later files of this id out.
            seen.insert(id);
            if (std::optional<DesktopEntry> entry = readEntry(path, id))
                result.entries_.append(std::move(*entry));
        }
    }
    return result;
}

std::optional<DesktopEntry> DesktopEntries::find(const QString& id, const QStringList& dataDirs) {
    // With a '/' the id could reach into deeper folders, which load() does not read.
    if (!isVisibleName(id) || id.contains(QLatin1Char('/')) || id.contains(QChar(0)))
        return std::nullopt;
    // The file names `id` can come from, in load()'s order: "a-b-c" is a-b-c, a/b-c or a-b/c.
    QStringList candidates{id + kSuffix};
    // Each dash may be the one that replaced the folder separator. Going from left to right makes
    // the subfolder name longer each time, as in load()'s sorted order. A split with an empty or
    // dotted part is left out.
    for (qsizetype dash = id.indexOf(QLatin1Char('-')); dash >= 0; dash = id.indexOf(QLatin1Char('-'), dash + 1)) {
        const QString sub = id.left(dash), name = id.mid(dash + 1);
        if (isVisibleName(sub) && isVisibleName(name))
            candidates.append(sub + QLatin1Char('/') + name + kSuffix);
    }
    for (const QString& dataDir : dataDirs) {
        const QDir root(QDir(dataDir).filePath(QStringLiteral("applications")));
        for (const QString& candidate : candidates) {
            const QString path = root.filePath(candidate);
            if (QFileInfo(path).isFile())
                return readEntry(path, id); // the first file of the id decides, as in load()
        }
    }
    return std::nullopt;
}

// A variable that is set but empty counts as unset. When none has a value, the empty result makes
// localizedName() return the plain name.
QString DesktopEntries::messagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return QString::fromLocal8Bit(value);
    }
    return {};
}

QStringList DesktopEntries::currentDesktops() {
    // "ubuntu:GNOME" gives two names, and isShown() accepts a match with either.
    return QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QString DesktopEntry::localizedName(const QString& locale) const {
    if (localizedNames.isEmpty())
        return name;
    // lang_COUNTRY.ENCODING@MODIFIER; the encoding plays no part.
    QString rest = locale;
    // The modifier stands last, so it is cut off first: truncating "de_AT.UTF-8@euro" at the dot
    // before that would lose "@euro" along with the encoding.
    QString modifier;
    if (const qsizetype at = rest.indexOf(QLatin1Char('@')); at >= 0) {
        modifier = rest.mid(at + 1);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(QLatin1Char('.')); dot >= 0)
        rest.truncate(dot);
    QString lang = rest, country;
    if (const qsizetype underscore = rest.indexOf(QLatin1Char('_')); underscore >= 0) {
        lang = rest.left(underscore);
        country = rest.mid(underscore + 1);
    }
    // "C.UTF-8" has lost its encoding by now and is handled as "C".
    if (lang.isEmpty() || lang == QLatin1String("C") || lang == QLatin1String("POSIX"))
        return name;
    QStringList keys;
    if (!country.isEmpty() && !modifier.isEmpty())
        keys.append(lang + QLatin1Char('_') + country + QLatin1Char('@') + modifier);
    if (!country.isEmpty())
        keys.append(lang + QLatin1Char('_') + country);
    if (!modifier.isEmpty())
        keys.append(lang + QLatin1Char('@') + modifier);
    keys.append(lang);
    for (const QString& key : keys) {
        // A missing key and an empty translation both read as empty, so the search goes on with
        // the next, less specific key.
        const QString value = localizedNames.value(key);
        if (!value.isEmpty())
            return value;
    }
    return name;
}

bool DesktopEntry::isShown(const QStringList& currentDesktops) const {
    if (noDisplay)
        return false;
    // True when the two lists share a name. With no current desktop it is false, so an entry with
    // OnlyShowIn is not shown and one with NotShowIn is.
    auto onDesktop = [&](const QStringList& desktops) {
        return std::any_of(currentDesktops.begin(), currentDesktops.end(),
                           [&](const QString& d) { return desktops.contains(d); });
    };
    if (!onlyShowIn.isEmpty() && !onDesktop(onlyShowIn))
        return false;
    return !onDesktop(notShowIn);
}

std::optional<DesktopEntry> DesktopEntries::entry(const QString& id) const {
    // load() keeps each id once, so the first hit is the only one.
    for (const DesktopEntry& e : entries_)
        if (e.id == id)
            return e;
    return std::nullopt;
}

// The rules go from strong to weak, and each of the WM_CLASS rules is tried with wmClass and then
// wmInstance before the next one. So an instance that equals a StartupWMClass exactly beats a
// class that equals one only when case is ignored.
std::optional<DesktopEntry> DesktopEntries::match(const QString& wmClass, const QString& wmInstance,
                                                  const QString& executableName) const {
    // Visible entries first, so a hidden helper entry of the same program does not win.
    auto find = [&](auto&& predicate) -> std::optional<DesktopEntry> {
        // The first pass takes entries with noDisplay false, the second the others. Both belong to
        // one rule, so a hidden entry that fits a stronger rule still beats a visible one that
        // fits a weaker rule.
        for (bool visible : {true, false})
            for (const DesktopEntry& e : entries_)
                if (e.noDisplay != visible && predicate(e))
                    return e;
        return std::nullopt;
    };
    const QStringList hints = [&] {
        QStringList list;
        for (const QString& h : {wmClass, wmInstance})
            if (!h.isEmpty())
                list.append(h);
        return list;
    }();
    for (const QString& hint : hints)
        if (auto e =
                find([&](const DesktopEntry& d) { return !d.startupWMClass.isEmpty() && d.startupWMClass == hint; }))
            return e;
    for (const QString& hint : hints)
        if (auto e = find([&](const DesktopEntry& d) {
                return !d.startupWMClass.isEmpty() && d.startupWMClass.compare(hint, Qt::CaseInsensitive) == 0;
            }))
            return e;
    for (const QString& hint : hints)
        if (auto e = find([&](const DesktopEntry& d) {
                // For the id org.mozilla.firefox this is firefox, so a window class Firefox finds
                // it. An id without dots is its own last part.
                const QString last = d.id.section(QLatin1Char('.'), -1);
                return d.id.compare(hint, Qt::CaseInsensitive) == 0 || last.compare(hint, Qt::CaseInsensitive) == 0;
            }))
            return e;
    // Entries without Exec or TryExec hold empty program names, which an empty executableName
    // would match.
    if (!executableName.isEmpty())
        if (auto e = find(
                [&](const DesktopEntry& d) { return d.execName == executableName || d.tryExecName == executableName; }))
            return e;
    return std::nullopt;
}

} // namespace vimo
