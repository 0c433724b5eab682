/*
 * Checks that launching at login is switched on and off by writing and removing a desktop entry in
 * the user's autostart folder. The fixture points XDG_CONFIG_HOME at a temporary folder, so the
 * real autostart folder is not touched. State is read back from the file itself, so tests can also
 * write entries by hand and see how they are judged. Paths that cannot be expressed in an entry
 * and failed writes are reported as LoginItemError.
 */
#include "BelorDesign/Utilities/LaunchAtLogin.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vimo;

namespace {

LaunchAtLogin::Entry entry(const QString& exe = QStringLiteral("/usr/bin/vimo")) {
    return LaunchAtLogin::Entry{QStringLiteral("app.vimo.Vimo"), QStringLiteral("Vimo"), exe, {}};
}

// A file that cannot be opened gives empty bytes, the same as an empty file, so tests that care
// about existence ask QFile::exists.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class LaunchAtLoginTest : public ::testing::Test {
protected:
    // Runs before the test body, so the variable is already redirected when a test builds its
    // LaunchAtLogin. GoogleTest makes a new fixture object for each test, which gives each one a
    // fresh folder.
    void SetUp() override {
        saved_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", saved_); }
    test::TempDir config;

private:
    QByteArray saved_;
};

} // namespace

TEST_F(LaunchAtLoginTest, EnablingWritesAnAutostartEntryAndDisablingRemovesIt) {
    LaunchAtLogin login(entry());
    EXPECT_EQ(login.filePath(), config.path() + "/autostart/app.vimo.Vimo.desktop");
    EXPECT_FALSE(login.isEnabled());

    login.setEnabled(true);
    EXPECT_TRUE(login.isEnabled());
    const QByteArray text = read(login.filePath());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=/usr/bin/vimo\n"));
    EXPECT_TRUE(text.contains("\nName=Vimo\n"));
    // Atomic write: nothing but the entry is left in the folder.
    EXPECT_EQ(QDir(config.path() + "/autostart").entryList(QDir::Files | QDir::Hidden),
              QStringList{"app.vimo.Vimo.desktop"});

    login.setEnabled(true); // again: same entry
    // Enabling twice must rewrite the same bytes and not append a second entry.
    EXPECT_EQ(read(login.filePath()), text);

    login.setEnabled(false);
    EXPECT_FALSE(login.isEnabled());
    EXPECT_FALSE(QFile::exists(login.filePath()));
    EXPECT_NO_THROW(login.setEnabled(false)); // nothing to remove is not an error
}

TEST_F(LaunchAtLoginTest, AnEntrySwitchedOffByTheDesktopReadsDisabled) {
    LaunchAtLogin login(entry());
    // Opening a file for writing does not create its folder, and nothing has been enabled yet that
    // would have made it.
    QDir().mkpath(LaunchAtLogin::autostartDirectory());
    const QByteArray variants[] = {
        "[Desktop Entry]\nType=Application\nExec=vimo\nHidden=true\n",
        "[Desktop Entry]\nType=Application\nExec=vimo\nX-GNOME-Autostart-enabled=false\n",
        "not a desktop entry",
    };
    // The entry counts as enabled by its contents, not by its mere existence: the file is there in
    // each pass and must still read as disabled.
    for (const QByteArray& contents : variants) {
        QFile f(login.filePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contents);
        // Closing flushes the buffered bytes, so isEnabled() sees the complete contents.
        f.close();
        EXPECT_FALSE(login.isEnabled()) << contents.constData();
    }
}

TEST_F(LaunchAtLoginTest, ExecLineQuotesAndEscapesThePath) {
    // A space, dollar sign, double quote, backslash or backtick puts the whole argument in quotes,
    // and inside them the last four also get a backslash. A percent sign starts a field code in an
    // Exec line, so it is doubled, which needs no quotes.
    struct Case {
        QString argument;
        QString expected;
    } cases[] = {
        {"/usr/bin/vimo", "/usr/bin/vimo"},
        {"/opt/My Apps/vimo", "\"/opt/My Apps/vimo\""},
        {"/home/a$b/vimo", "\"/home/a\\$b/vimo\""},
        {"/home/q\"uote/vimo", "\"/home/q\\\"uote/vimo\""},
        {"/home/back\\slash/vimo", "\"/home/back\\\\slash/vimo\""},
        {"/home/100%/vimo", "/home/100%%/vimo"},
        {"/home/`tick`/vimo", "\"/home/\\`tick\\`/vimo\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchAtLogin::execArgument(c.argument), c.expected) << c.argument.toStdString();

    // In the file, the backslashes of the Exec quoting are escaped once more.
    const QByteArray text = LaunchAtLogin::desktopFileContents(entry("/home/back\\slash/vimo"));
    // The path's one backslash becomes two by the Exec quoting and four by the file's own
    // escaping, written as eight in this literal.
    EXPECT_TRUE(text.contains("\nExec=\"/home/back\\\\\\\\slash/vimo\"\n")) << text.constData();
}

TEST_F(LaunchAtLoginTest, UnusableProgramPathsAndRefusedWritesAreErrors) {
    EXPECT_THROW(LaunchAtLogin::desktopFileContents(entry("relative/vimo")), LoginItemError);
    // A line break in the path would end the Exec line and turn the rest into a key of its own, so
    // the path is refused instead of escaped.
    EXPECT_THROW(LaunchAtLogin::desktopFileContents(entry("/tmp/evil\nX-Other=1")), LoginItemError);
    EXPECT_THROW(LaunchAtLogin::desktopFileContents(entry(QString())), LoginItemError);

    // A file where the autostart folder belongs: the change is refused and reported.
    QFile blocker(config.path() + "/autostart");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // With a plain file named autostart in the way, the folder cannot be created, so the write
    // must throw and leave the state disabled.
    LaunchAtLogin login(entry());
    EXPECT_THROW(login.setEnabled(true), LoginItemError);
    EXPECT_FALSE(login.isEnabled());
}
