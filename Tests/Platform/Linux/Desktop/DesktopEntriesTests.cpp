/*
 * Checks how desktop entries are loaded, matched to windows and turned into application names,
 * against two temporary data folders that the fixture fills before each test. dirs() hands both
 * over with the user's first, and the shadowing expectations rest on that order. The tests climb
 * one layer at a time: the loaded entries, the match from a window's class, instance or executable
 * to an entry, the name lookup by identifier, and the resolver that turns a window's owner into an
 * application.
 */
#include "Platform/Linux/DesktopEntries.h"
#include "Platform/Linux/SystemAppNameResolver.h"
#include "Platform/Linux/WindowApplicationResolver.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace vimo;

namespace {

// ASSERT_TRUE leaves only this helper, so a failed open marks the test as failed while its caller
// carries on.
void writeFile(const QString& path, const QByteArray& data) {
    // Drops the last path part: ".../applications/kde4/konsole.desktop" gives
    // ".../applications/kde4", so subfolders come into being with their first file.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class DesktopEntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString home = user.path() + QStringLiteral("/applications/");
        const QString sys = system.path() + QStringLiteral("/applications/");
        // The translated name and the name in the action group are decoys: the entry must come out
        // as "Slack".
        writeFile(sys + QStringLiteral("slack.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Slack\nName[de]=Slack DE\nExec=/usr/bin/slack %U\n"
                  "StartupWMClass=Slack\n[Desktop Action new]\nName=Not this\n");
        writeFile(sys + QStringLiteral("org.gnome.TextEditor.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Text Editor\nExec=gnome-text-editor %U\n");
        // Two things at once: the subfolder must become part of the id, kde4-konsole, and the
        // program must be found behind "env", an assignment and quotes.
        writeFile(sys + QStringLiteral("kde4/konsole.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Konsole\nExec=env QT_SCALE=1 \"/usr/bin/konsole\"\n");
        // Runs the same program as the text editor but is off the menu. It must still be loaded,
        // yet lose to the visible entry when a window is matched by executable.
        writeFile(sys + QStringLiteral("helper.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\nExec=gnome-text-editor\n");
        writeFile(sys + QStringLiteral("gone.desktop"), "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone\n");
        // A link is no application, and the next file has no main group; neither may turn up among
        // the entries.
        writeFile(sys + QStringLiteral("link.desktop"), "[Desktop Entry]\nType=Link\nName=Site\nURL=https://x\n");
        writeFile(sys + QStringLiteral("broken.desktop"), "Name=No group\n");
        // The user's own folder comes first: it renames one entry and hides another.
        writeFile(home + QStringLiteral("org.gnome.TextEditor.desktop"),
                  "[Desktop Entry]\nType=Application\nName=My Editor\nExec=gnome-text-editor\n");
        // The system's entry of this id is a normal one, so a loader that skipped hidden files
        // without noting their id would bring it back.
        writeFile(home + QStringLiteral("gone.desktop"), "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
    }
    QStringList dirs() const { return {user.path(), system.path()}; }

    test::TempDir user;
    test::TempDir system;
};

} // namespace

// Nine files leave four ids: the two editor files share one, the two "gone" files cancel out, and
// the link and the broken file do not count.
TEST_F(DesktopEntriesTest, LoadsApplicationsWithIdsNamesAndShadowing) {
    const DesktopEntries entries = DesktopEntries::load(dirs());
    QStringList ids;
    for (const DesktopEntry& e : entries.entries())
        ids.append(e.id);
    // Sorted so that the check does not depend on the order in which the folders were read.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"helper", "kde4-konsole", "org.gnome.TextEditor", "slack"}));
    EXPECT_EQ(entries.entry(QStringLiteral("org.gnome.TextEditor"))->name, QStringLiteral("My Editor"));
    const DesktopEntry slack = *entries.entry(QStringLiteral("slack"));
    EXPECT_EQ(slack.name, QStringLiteral("Slack"));
    EXPECT_EQ(slack.execName, QStringLiteral("slack"));
    EXPECT_EQ(slack.startupWMClass, QStringLiteral("Slack"));
    EXPECT_EQ(entries.entry(QStringLiteral("kde4-konsole"))->execName, QStringLiteral("konsole"));
    EXPECT_EQ(entries.entry(QStringLiteral("gone")), std::nullopt);
}

// The first case has an executable, "electron", that names no entry, so the class has to decide.
// "TextEditor" is only the last part of org.gnome.TextEditor, and that is enough.
TEST_F(DesktopEntriesTest, WindowsMatchByClassThenIdThenExecutable) {
    const DesktopEntries entries = DesktopEntries::load(dirs());
    struct Case {
        QString wmClass, wmInstance, exe;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {"Slack", "slack", "electron", QStringLiteral("slack")},                         // StartupWMClass
        {"SLACK", "", "", QStringLiteral("slack")},                                      // StartupWMClass, any case
        {"TextEditor", "gnome-text-editor", "", QStringLiteral("org.gnome.TextEditor")}, // last id component
        {"", "", "gnome-text-editor", QStringLiteral("org.gnome.TextEditor")}, // executable, visible entry first
        {"", "", "konsole", QStringLiteral("kde4-konsole")},
        {"Unknown", "unknown", "unknown", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<DesktopEntry> e = entries.match(c.wmClass, c.wmInstance, c.exe);
        // Only ids are compared; a missing match becomes an empty optional, so "no entry" can be
        // expected like any other result.
        EXPECT_EQ(e ? std::optional(e->id) : std::nullopt, c.id) << c.wmClass.toStdString() << c.exe.toStdString();
    }
}

TEST_F(DesktopEntriesTest, NameResolverUsesIdsAndPresetAliases) {
    EXPECT_EQ(SystemAppNameResolver::name(QStringLiteral("slack"), dirs()), QStringLiteral("Slack"));
    // No file bears this identifier; the name is reached through the alias that ties the preset to
    // the desktop id "slack".
    EXPECT_EQ(SystemAppNameResolver::name(QStringLiteral("com.tinyspeck.slackmacgap"), dirs()),
              QStringLiteral("Slack"));
    EXPECT_EQ(SystemAppNameResolver::name(QStringLiteral("com.example.absent"), dirs()), std::nullopt);
    EXPECT_EQ(SystemAppNameResolver::name(QString(), dirs()), std::nullopt);
}

TEST_F(DesktopEntriesTest, WindowOwnersResolveToApplicationsAndOurOwnProcessToOurIdentifier) {
    WindowApplicationResolver resolver(QStringLiteral("app.vimo.Vimo"), dirs());
    EXPECT_EQ(resolver.resolve(WindowOwner{0, QStringLiteral("slack"), QStringLiteral("Slack")}),
              (AppRef{QStringLiteral("slack"), QStringLiteral("Slack")}));
    // The process id outranks the window's own strings, which would otherwise lead to Slack. The
    // folders hold no entry for our identifier, so it stands as the name too.
    EXPECT_EQ(resolver.resolve(WindowOwner{qint64(::getpid()), QStringLiteral("x"), QStringLiteral("Slack")}),
              (AppRef{QStringLiteral("app.vimo.Vimo"), QStringLiteral("app.vimo.Vimo")}));
    EXPECT_EQ(resolver.resolve(WindowOwner{0, QStringLiteral("nobody"), QStringLiteral("Nobody")}), std::nullopt);
    // Installed after the resolver was made.
    writeFile(user.path() + QStringLiteral("/applications/nobody.desktop"),
              "[Desktop Entry]\nType=Application\nName=Nobody\nExec=nobody\n");
    // The same owner found nothing a moment ago, so a miss must not be remembered for good.
    EXPECT_EQ(resolver.resolve(WindowOwner{0, QStringLiteral("nobody"), QStringLiteral("Nobody")}),
              (AppRef{QStringLiteral("nobody"), QStringLiteral("Nobody")}));
}
