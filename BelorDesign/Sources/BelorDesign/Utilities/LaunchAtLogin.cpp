/*
 * Turns starting at login on and off by writing or deleting one desktop file in the user's
 * autostart folder, and tells the current setting by parsing that file. The path is worked out
 * again on each call, so a changed environment takes effect at once. Writing first builds the
 * whole text, which may be refused, and only then touches the disk. Text for the Exec line passes
 * through two layers of escaping, argument quoting first and string escaping second, and that
 * order matters.
 */
#include "BelorDesign/Utilities/LaunchAtLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

namespace vimo {

namespace {

// Covers 0x00 to 0x1f and 0x7f. A newline inside a value would end its line and turn the rest into
// a separate line of the entry, so such text is refused, not escaped.
bool hasControlCharacter(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// Escapes for a desktop-entry string value (after Exec quoting, backslashes are doubled once more).
QString escapeValue(const QString& s) {
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else
            out += c;
    }
    return out;
}

// Returns the value of the first matching key inside the [Desktop Entry] group; the same key in
// another group is ignored. Spaces around the key and value are dropped, so "Hidden = true" gives
// "true". A missing key gives a null string, which matches neither "true" nor "false" in
// isEnabled().
QString boolValue(const QByteArray& contents, const QByteArray& key) {
    bool inMain = false;
    for (const QByteArray& raw : contents.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain || line.startsWith('#'))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed() == key)
            return QString::fromUtf8(line.mid(eq + 1).trimmed());
    }
    return {};
}

} // namespace

// Needs the application object to exist already, because Qt derives the executable path from it.
// The values are copied once, so later changes to the application's names do not reach this entry.
LaunchAtLogin::LaunchAtLogin() {
    QString id = QGuiApplication::desktopFileName();
    if (id.isEmpty())
        id = QCoreApplication::applicationName();
    QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    entry_ = Entry{id, name, QCoreApplication::applicationFilePath(), {}};
}

LaunchAtLogin::LaunchAtLogin(Entry entry) : entry_(std::move(entry)) {}

QString LaunchAtLogin::autostartDirectory() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset, as the XDG base directory rules ask.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir(config).filePath(QStringLiteral("autostart"));
}

QString LaunchAtLogin::filePath() const {
    return QDir(autostartDirectory()).filePath(entry_.desktopFileID + QStringLiteral(".desktop"));
}

bool LaunchAtLogin::isEnabled() const {
    const QFileInfo info(filePath());
    if (!info.isFile())
        return false;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads at most 1 MiB, so an oversized file cannot fill memory.
    const QByteArray contents = file.read(1 << 20);
    if (!contents.contains("[Desktop Entry]"))
        return false;
    if (boolValue(contents, "Hidden").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return false;
    if (boolValue(contents, "X-GNOME-Autostart-enabled").compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return true;
}

QString LaunchAtLogin::execArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    QString escaped;
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument) {
        if (reserved.contains(c))
            needsQuotes = true;
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%")); // '%' starts a field code
    return needsQuotes ? QLatin1Char('"') + escaped + QLatin1Char('"') : escaped;
}

QByteArray LaunchAtLogin::desktopFileContents(const Entry& entry) {
    if (entry.executable.isEmpty() || !QDir::isAbsolutePath(entry.executable))
        throw LoginItemError("The program's location is not known, so it cannot be started at login.");
    if (hasControlCharacter(entry.executable) || hasControlCharacter(entry.name))
        throw LoginItemError("The program's location cannot be written into a login entry.");
    // Each argument is quoted by itself before joining, so the joining spaces separate arguments
    // while spaces within one stay inside its quotes.
    QStringList exec{execArgument(entry.executable)};
    for (const QString& a : entry.arguments) {
        if (hasControlCharacter(a))
            throw LoginItemError("A start argument cannot be written into a login entry.");
        exec.append(execArgument(a));
    }
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + escapeValue(entry.name) + QLatin1Char('\n');
    // The second escaping layer runs over the joined line: an argument a$b, already "a\$b", is
    // stored as "a\\$b". A reader undoes the two layers in reverse.
    text += QStringLiteral("Exec=") + escapeValue(exec.join(QLatin1Char(' '))) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

void LaunchAtLogin::setEnabled(bool enabled) {
    const QString path = filePath();
    if (!enabled) {
        const QFileInfo info(path);
        // exists() follows links and is false for a link whose target is gone; the isSymLink()
        // test lets such a leftover be removed too.
        if (!info.exists() && !info.isSymLink())
            return;
        if (!QFile::remove(path))
            throw LoginItemError(QStringLiteral("The login entry %1 could not be removed.").arg(path).toStdString());
        return;
    }
    // Built before the folder is made, so a refused entry leaves the disk unchanged.
    const QByteArray contents = desktopFileContents(entry_);
    if (!QDir().mkpath(autostartDirectory()))
        throw LoginItemError(
            QStringLiteral("The folder %1 could not be created.").arg(autostartDirectory()).toStdString());
    QSaveFile file(path);
    // Without a temporary file beside the target, opening fails instead of overwriting the old
    // entry in place. Until commit() succeeds, the previous entry stays as it was.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit())
        throw LoginItemError(
            QStringLiteral("The login entry %1 could not be written: %2").arg(path, file.errorString()).toStdString());
}

} // namespace vimo
