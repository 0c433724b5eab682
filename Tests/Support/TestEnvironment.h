#pragma once

#include <QString>

namespace vimo::test {

// The process-wide temporary home. Every test program gets its own, so no test reads or writes the real home.
class TestEnvironment {
public:
    static void installPrivateXdgFolders();
    static void removePrivateXdgFolders();
    static QString root();
};

// A fresh folder removed with its contents when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const QString& path() const { return path_; }
    QString file(const QString& name) const { return path_ + QLatin1Char('/') + name; }
    // Writes `data` to file(name), making the folders on the way; false when that fails.
    bool write(const QString& name, const QByteArray& data) const;

private:
    QString path_;
};

} // namespace vimo::test
