#include "Platform/Linux/DesktopEntries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>

namespace vimo {

namespace {

constexpr qint64 kMaxEntryBytes = 256 * 1024;

QString baseName(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// The program of an Exec or TryExec line: the first word (quotes honoured), skipping an "env VAR=value" prefix.
QString programName(const QString& exec) {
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
            if (words.size() > 16)
                break;
        } else {
            current += ch;
        }
    }
    if (!current.isEmpty())
        words.append(current);
    qsizetype i = 0;
    if (i < words.size() && baseName(words[i]) == QLatin1String("env")) {
        ++i;
        while (i < words.size() && (words[i].contains(QLatin1Char('=')) || words[i].startsWith(QLatin1Char('-'))))
            ++i;
    }
    return i < words.size() ? baseName(words[i]) : QString();
}

bool isTrue(const QString& value) {
    return value.trimmed() == QLatin1String("true");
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
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Name"))
            entry.name = value;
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
    if (!sawMain || type != QLatin1String("Application") || hidden || entry.name.isEmpty())
        return std::nullopt;
    return entry;
}

DesktopEntries DesktopEntries::load(const QStringList& dataDirs) {
    DesktopEntries result;
    QSet<QString> seen;
    for (const QString& dataDir : dataDirs) {
        const QString root = QDir(dataDir).filePath(QStringLiteral("applications"));
        if (!QFileInfo(root).isDir())
            continue;
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files.append(it.next());
        files.sort();
        for (const QString& path : files) {
            QString id = QDir(root).relativeFilePath(path);
            id.chop(8); // ".desktop"
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue; // an earlier data dir has this id (possibly hiding it)
            seen.insert(id);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            if (std::optional<DesktopEntry> entry = parse(file.read(kMaxEntryBytes), id))
                result.entries_.append(std::move(*entry));
        }
    }
    return result;
}

std::optional<DesktopEntry> DesktopEntries::entry(const QString& id) const {
    for (const DesktopEntry& e : entries_)
        if (e.id == id)
            return e;
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntries::match(const QString& wmClass, const QString& wmInstance,
                                                  const QString& executableName) const {
    // Visible entries first, so a hidden helper entry of the same program does not win.
    auto find = [&](auto&& predicate) -> std::optional<DesktopEntry> {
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
                const QString last = d.id.section(QLatin1Char('.'), -1);
                return d.id.compare(hint, Qt::CaseInsensitive) == 0 || last.compare(hint, Qt::CaseInsensitive) == 0;
            }))
            return e;
    if (!executableName.isEmpty())
        if (auto e = find(
                [&](const DesktopEntry& d) { return d.execName == executableName || d.tryExecName == executableName; }))
            return e;
    return std::nullopt;
}

} // namespace vimo
