#include "Core/XdgPaths.h"
#include "Store/EngineDirectories.h"
#include "Support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vimo;

namespace {

QByteArray path(const QString& p) {
    return QFile::encodeName(p);
}

void writeFile(const QString& p, const QByteArray& bytes) {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

bool existsNoFollow(const QString& p) {
    struct stat st {};
    return ::lstat(path(p).constData(), &st) == 0;
}

} // namespace

TEST(EngineDirectories, DataDirectoryIsTheIdentifierFolderInXdgDataHomeAndIsNotCreated) {
    const QString dir = EngineDirectories::makeDataDirectory(false);
    EXPECT_EQ(dir, xdg::dataHome() + QStringLiteral("/app.vimo.Vimo"));
    EXPECT_FALSE(QFileInfo::exists(dir));
}

TEST(EngineDirectories, TestRunDataDirectoryIsPrivatePerProcessAndStartsEmpty) {
    const QString expected = xdg::privateRuntimeDir() + QStringLiteral("/vimo-uitests-") +
                             QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(expected + QStringLiteral("/Blobs")));
    writeFile(expected + QStringLiteral("/vimo.sqlite"), "old run");
    EXPECT_EQ(EngineDirectories::makeDataDirectory(true), expected);
    EXPECT_FALSE(existsNoFollow(expected));
}

TEST(EngineDirectories, FallbackStoresGetFreshNamesInThePrivateFolder) {
    const QString a = EngineDirectories::newFallbackStoreDirectory();
    const QString b = EngineDirectories::newFallbackStoreDirectory();
    const QString privateDir = xdg::privateRuntimeDir();
    ASSERT_FALSE(privateDir.isEmpty());
    EXPECT_TRUE(a.startsWith(privateDir + QStringLiteral("/vimo-fallback-")));
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.startsWith(QStringLiteral("/tmp/vimo-fallback-")));
}

// A stale store may hold links to anything (planted or not): they go, what they point at stays.
TEST(EngineDirectories, StaleStoresAreRemovedWithoutFollowingLinks) {
    const QString privateDir = EngineDirectories::fallbackParentDirectory();
    ASSERT_FALSE(privateDir.isEmpty());
    vimo::test::TempDir outside;
    writeFile(outside.file(QStringLiteral("precious")), "must survive");
    ASSERT_TRUE(QDir().mkpath(outside.file(QStringLiteral("folder"))));
    writeFile(outside.file(QStringLiteral("folder/inner")), "must survive too");

    const QString fallback = privateDir + QStringLiteral("/vimo-fallback-0A1B");
    ASSERT_TRUE(QDir().mkpath(fallback + QStringLiteral("/Blobs/nested")));
    writeFile(fallback + QStringLiteral("/vimo.sqlite"), "db");
    writeFile(fallback + QStringLiteral("/Blobs/nested/blob"), "blob");
    ASSERT_EQ(::symlink(path(outside.path()).constData(), path(fallback + QStringLiteral("/Blobs/link")).constData()),
              0);
    ASSERT_EQ(::symlink(path(outside.file(QStringLiteral("precious"))).constData(),
                        path(fallback + QStringLiteral("/filelink")).constData()),
              0);
    // Links named like stores, pointing at a folder and a file outside.
    const QString linkStore = privateDir + QStringLiteral("/vimo-fallback-link");
    ASSERT_EQ(::symlink(path(outside.file(QStringLiteral("folder"))).constData(), path(linkStore).constData()), 0);
    const QString uitests = privateDir + QStringLiteral("/vimo-uitests-4242");
    ASSERT_EQ(::symlink(path(outside.file(QStringLiteral("precious"))).constData(), path(uitests).constData()), 0);
    const QString unrelated = privateDir + QStringLiteral("/vimo-keep");
    ASSERT_TRUE(QDir().mkpath(unrelated));

    EXPECT_EQ(EngineDirectories::removeStaleFallbackStores(), 3);

    EXPECT_FALSE(existsNoFollow(fallback));
    EXPECT_FALSE(existsNoFollow(linkStore));
    EXPECT_FALSE(existsNoFollow(uitests));
    EXPECT_TRUE(QFileInfo::exists(unrelated));
    QFile precious(outside.file(QStringLiteral("precious")));
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    EXPECT_EQ(precious.readAll(), QByteArray("must survive"));
    EXPECT_TRUE(QFileInfo::exists(outside.file(QStringLiteral("folder/inner"))));
    QDir(unrelated).removeRecursively();
}

TEST(EngineDirectories, NothingStaleIsNoError) {
    EXPECT_EQ(EngineDirectories::removeStaleFallbackStores(), 0);
}
