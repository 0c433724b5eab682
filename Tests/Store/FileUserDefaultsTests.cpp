/*
 * Exercises FileUserDefaults against real folders, checking both what the object returns and what
 * lies on disk. A value is written to a file named after its key, and the helpers then look at
 * that file directly, so the checks on modes and bytes do not rest on the class under test. An
 * absent key reads as nullopt, while a bad key, a link, a special file or an unreadable file must
 * throw UserDefaultsError. All tests but the default-folder one work inside their own TempDir.
 */
#include "Store/FileUserDefaults.h"

#include "Core/Identifier.h"
#include "Core/XdgPaths.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vimo;
using vimo::test::TempDir;

namespace {

// lstat looks at a link itself and not at its target, so a file swapped for a symlink cannot pass
// with its target's mode. The mask drops the file type but keeps setuid, setgid and sticky, so an
// expected 0600u also means that none of those is set.
unsigned modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// ASSERT_TRUE returns from this helper only: after a failed open the calling test carries on
// without the file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Hidden and System are both needed: without them dot-named temporaries and FIFOs would be left
// out and the leftover checks would pass wrongly. QDir sorts by name, so callers can compare
// against a list in fixed order.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(FileUserDefaults, WritesOnePrivateFilePerKeyAndReadsItBack) {
    TempDir tmp;
    const QString folder = tmp.file("config/app");
    FileUserDefaults defaults(folder);
    EXPECT_EQ(defaults.data("vimo.settings.v1"), std::nullopt); // no folder yet
    EXPECT_FALSE(QFileInfo::exists(folder));                    // and reading creates none

    // The length is given because the value holds a NUL: 19 bytes of JSON, the NUL and 4 bytes of
    // tail make 24. Without it QByteArray would stop at the NUL and the test would not cover
    // binary values.
    const QByteArray bytes("{\"showInDock\":true}\0tail", 24);
    defaults.setData("vimo.settings.v1", bytes);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder + "/vimo.settings.v1"), 0600u);
    EXPECT_EQ(readFile(folder + "/vimo.settings.v1"), bytes);
    EXPECT_EQ(defaults.data("vimo.settings.v1"), bytes);

    defaults.setData("vimo.settings.v1", "second");
    EXPECT_EQ(defaults.data("vimo.settings.v1"), QByteArray("second"));
    defaults.setData("vimo.settings.v1.backup", QByteArray());
    EXPECT_EQ(defaults.data("vimo.settings.v1.backup"), QByteArray());                        // empty, not absent
    EXPECT_EQ(entries(folder), (QStringList{"vimo.settings.v1", "vimo.settings.v1.backup"})); // no temporaries left

    defaults.remove("vimo.settings.v1");
    EXPECT_EQ(defaults.data("vimo.settings.v1"), std::nullopt);
    defaults.remove("vimo.settings.v1"); // twice is fine
    defaults.remove("never.written");
}

TEST(FileUserDefaults, DefaultFolderIsTheConfigHomeIdentifierFolder) {
    EXPECT_EQ(FileUserDefaults::defaultFolder(), xdg::configHome() + "/" + bundleIdentifier());
    FileUserDefaults defaults;
    defaults.setData("probe", "1");
    // The folder name is spelled out here, so a changed bundleIdentifier() fails this line even
    // though the comparison above would still hold.
    EXPECT_EQ(readFile(xdg::configHome() + "/app.vimo.Vimo/probe"), QByteArray("1"));
    defaults.remove("probe");
}

TEST(FileUserDefaults, TightensTheFolderAndIgnoresTheUmask) {
    TempDir tmp;
    const QString folder = tmp.file("app");
    // The folder exists with mode 0755 before the store touches it, so the 0700 checked at the end
    // has to come from a write.
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    FileUserDefaults defaults(folder);
    // The umask belongs to the whole process, so it is put back before the checks. With 0 nothing
    // is masked, and any group or other bits asked for at creation would show up in the mode.
    const mode_t previous = ::umask(0);
    defaults.setData("k", "v");
    ::umask(077 | 0200); // even one that would take the owner's write bit
    // This mask is 0277, which turns a requested 0600 into 0400; the file ends up as 0600 only if
    // its mode is set apart from creation.
    defaults.setData("k2", "v");
    ::umask(previous);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder + "/k"), 0600u);
    EXPECT_EQ(modeOf(folder + "/k2"), 0600u);
}

TEST(FileUserDefaults, KeysNeverLeaveTheFolder) {
    TempDir tmp;
    const QString folder = tmp.file("inner/app");
    FileUserDefaults defaults(folder);
    defaults.setData("seed", "x");
    // Half of a surrogate pair has no valid UTF-8 form, so it cannot be turned into a file name
    // and back.
    const QString lone = QString(QChar(0xD800));
    // One character over the limit: 200 of the same letter are accepted in the good list below.
    const QString tooLong(201, QLatin1Char('k'));
    const QString bad[] = {
        "",   ".",    "..", ".hidden", "../escape", "a/b", "/abs", "a/../../b", QString("a") + QChar(0) + "b",
        lone, tooLong};
    for (const QString& key : bad) {
        EXPECT_FALSE(UserDefaults::isValidKey(key)) << key.toStdString();
        EXPECT_THROW(defaults.setData(key, "x"), UserDefaultsError) << key.toStdString();
        EXPECT_THROW(defaults.data(key), UserDefaultsError) << key.toStdString();
        EXPECT_THROW(defaults.remove(key), UserDefaultsError) << key.toStdString();
    }
    // Each level up to the temporary root is checked, since an escaping key would land above the
    // folder: "../escape", for one, would appear in "inner".
    EXPECT_EQ(entries(folder), QStringList{"seed"});
    EXPECT_EQ(entries(tmp.file("inner")), QStringList{"app"});
    EXPECT_EQ(entries(tmp.path()), QStringList{"inner"});

    // Dots inside or at the end of a key are fine; the refused keys have them at the front or as
    // part of a path.
    const QString good[] = {"vimo.settings.v1", "a..b",     "with space", QString::fromUtf8("ünïcødé"),
                            QString(200, 'k'),  "trailing."};
    for (const QString& key : good) {
        ASSERT_TRUE(UserDefaults::isValidKey(key)) << key.toStdString();
        defaults.setData(key, key.toUtf8());
        EXPECT_EQ(defaults.data(key), key.toUtf8()) << key.toStdString();
    }
}

TEST(FileUserDefaults, ReadingRefusesLinksAndSpecialFiles) {
    TempDir tmp;
    const QString folder = tmp.file("app");
    FileUserDefaults defaults(folder);
    // The first write creates the folder, which the link, the FIFO and the directory below need.
    defaults.setData("seed", "x");
    const QString outside = tmp.file("outside");
    writeFile(outside, "secret elsewhere");

    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(folder + "/link").constData()), 0);
    EXPECT_THROW(defaults.data("link"), UserDefaultsError);
    // Writing replaces the link itself; what it pointed at is untouched.
    defaults.setData("link", "mine");
    EXPECT_FALSE(QFileInfo(folder + "/link").isSymLink());
    EXPECT_EQ(defaults.data("link"), QByteArray("mine"));
    EXPECT_EQ(readFile(outside), QByteArray("secret elsewhere"));

    // A FIFO must neither hang the read nor be read.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/fifo").constData(), 0600), 0);
    EXPECT_THROW(defaults.data("fifo"), UserDefaultsError);

    ASSERT_TRUE(QDir().mkdir(folder + "/dir"));
    EXPECT_THROW(defaults.data("dir"), UserDefaultsError);
    // A directory cannot be replaced the way a link is, so the write has to fail, leave the
    // directory in place and clean up after itself.
    EXPECT_THROW(defaults.setData("dir", "x"), UserDefaultsError);
    EXPECT_TRUE(QFileInfo(folder + "/dir").isDir());
    for (const QString& name : entries(folder))
        EXPECT_FALSE(name.startsWith('.')) << "temporary file left behind: " << name.toStdString();
}

// A link in place of the folder is refused for writing too, unlike a link in place of a single
// value, which a write replaces.
TEST(FileUserDefaults, RefusesALinkedFolder) {
    TempDir tmp;
    ASSERT_TRUE(QDir().mkpath(tmp.file("real")));
    writeFile(tmp.file("real/k"), "v");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(tmp.file("real")).constData(), QFile::encodeName(tmp.file("app")).constData()), 0);
    FileUserDefaults defaults(tmp.file("app"));
    EXPECT_THROW(defaults.data("k"), UserDefaultsError);
    EXPECT_THROW(defaults.setData("k", "w"), UserDefaultsError);
    EXPECT_EQ(readFile(tmp.file("real/k")), QByteArray("v"));
}

TEST(FileUserDefaults, UnreadableValueIsAnErrorNotAbsent) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their mode";
    TempDir tmp;
    FileUserDefaults defaults(tmp.file("app"));
    defaults.setData("k", "v");
    ::chmod(QFile::encodeName(tmp.file("app/k")).constData(), 0);
    // Returning nullopt here would make a value that exists look like one never written.
    EXPECT_THROW(defaults.data("k"), UserDefaultsError);
}

TEST(FileUserDefaults, ConcurrentWritersLeaveOneWholeValue) {
    TempDir tmp;
    FileUserDefaults defaults(tmp.file("app"));
    // The two values differ in length as well as in letter, so a short write over a long one, or a
    // mix of both, equals neither.
    const QByteArray a(300'000, 'a');
    const QByteArray b(200'000, 'b');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                defaults.setData("k", t % 2 ? a : b);
        });
    for (auto& th : threads)
        th.join();
    const auto value = defaults.data("k");
    ASSERT_TRUE(value);
    EXPECT_TRUE(*value == a || *value == b);
    EXPECT_EQ(entries(tmp.file("app")), QStringList{"k"});
}
