/*
 * Points HOME, the XDG variables and TMPDIR at folders under one fresh root in /tmp and deletes
 * that root at the end. The root path is shared state: installing sets it, while TempDir and the
 * removal read it, so installing comes before anything looks those folders up.
 */
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cstdlib>
#include <sys/stat.h>

namespace vimo::test {

namespace {
QString& rootPath() {
    static QString path;
    return path;
}

void setDir(const char* var, const QString& path) {
    QDir().mkpath(path);
    // mkpath leaves the mode to the umask, and the runtime folder has to be private to its user.
    chmod(QFile::encodeName(path).constData(), 0700);
    qputenv(var, QFile::encodeName(path));
}
} // namespace

void TestEnvironment::installPrivateXdgFolders() {
    // mkdtemp writes the chosen name over the X's, so this is a writable array.
    char tmpl[] = "/tmp/vimo-test-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made)
        std::abort();
    rootPath() = QString::fromLocal8Bit(made);
    const QString r = rootPath();
    setDir("HOME", r + QStringLiteral("/home"));
    setDir("XDG_CONFIG_HOME", r + QStringLiteral("/config"));
    setDir("XDG_DATA_HOME", r + QStringLiteral("/data"));
    setDir("XDG_CACHE_HOME", r + QStringLiteral("/cache"));
    setDir("XDG_STATE_HOME", r + QStringLiteral("/state"));
    setDir("XDG_RUNTIME_DIR", r + QStringLiteral("/runtime"));
    setDir("TMPDIR", r + QStringLiteral("/tmp"));
}

void TestEnvironment::removePrivateXdgFolders() {
    // An empty path would make QDir mean the current folder.
    if (!rootPath().isEmpty() && qEnvironmentVariableIsEmpty("VIMO_KEEP_TEST_DIRS"))
        QDir(rootPath()).removeRecursively();
}

QString TestEnvironment::root() {
    return rootPath();
}

TempDir::TempDir() {
    QString base = rootPath().isEmpty() ? QDir::tempPath() : rootPath() + QStringLiteral("/tmp");
    path_ = base + QStringLiteral("/t-") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(path_);
}

TempDir::~TempDir() {
    QDir(path_).removeRecursively();
}

bool TempDir::write(const QString& name, const QByteArray& data) const {
    const QString path = file(name);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile f(path);
    // A short write counts as a failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace vimo::test
