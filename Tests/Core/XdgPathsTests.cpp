/*
 * Checks where the program places its data, configuration and runtime directories, and that its
 * log categories carry the bundle identifier. Paths are derived from environment variables, which
 * belong to the whole process, so tests that change one save it first and put it back at the end.
 */
#include "Core/Identifier.h"
#include "Core/Logging.h"
#include "Core/XdgPaths.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vimo;

TEST(XdgPathsTest, TestProcessNeverSeesTheRealHome) {
    const QString root = test::TestEnvironment::root();
    ASSERT_FALSE(root.isEmpty());
    EXPECT_TRUE(xdg::dataHome().startsWith(root));
    EXPECT_TRUE(xdg::configHome().startsWith(root));
    EXPECT_TRUE(xdg::privateRuntimeDir().startsWith(root));
}

TEST(XdgPathsTest, RelativeXdgValuesAreIgnored) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "relative/path");
    // The relative value is passed over in favour of the default under HOME.
    EXPECT_EQ(xdg::dataHome(), QString::fromLocal8Bit(qgetenv("HOME")) + "/.local/share");
    qputenv("XDG_DATA_HOME", saved);
}

TEST(XdgPathsTest, RuntimeDirThatIsOpenToOthersIsNotTrusted) {
    test::TempDir dir;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // Mode 0755 lets group and others read and enter the directory, which is enough for it to be
    // passed over.
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    const QString chosen = xdg::privateRuntimeDir();
    EXPECT_NE(chosen, dir.path());
    // An empty answer is accepted. A directory that is returned must have mode 0700 and belong to
    // this user; `lstat` examines the path itself instead of following a link.
    if (!chosen.isEmpty()) {
        struct stat st {};
        ASSERT_EQ(lstat(QFile::encodeName(chosen).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, getuid());
    }
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(XdgPathsTest, PrivateDirectoryIsCreatedClosed) {
    test::TempDir dir;
    const QString path = dir.file("a/b");
    ASSERT_TRUE(xdg::makePrivateDirectory(path));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A link in the last place is not a directory of ours.
    const QString link = dir.file("link");
    // The target is a real directory, so a check that followed the link would wrongly succeed.
    ASSERT_EQ(symlink("/tmp", QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(xdg::makePrivateDirectory(link));
}

TEST(IdentifierTest, LogCategoriesAndMarkerUseTheIdentifier) {
    const QString id = bundleIdentifier();
    // The added dot makes the identifier a complete prefix, not just the start of a longer name.
    for (const QLoggingCategory* c : {&lcApp(), &lcCapture(), &lcOCR(), &lcPaste(), &lcStorage(), &lcRetention()})
        EXPECT_TRUE(QString::fromLatin1(c->categoryName()).startsWith(id + "."));
}
