/*
 * Checks two ways of finding installed applications in XDG data folders: a scan that lists them
 * and a checker that looks up single identifiers. The tests write entry files into temporary user,
 * system and vendor folders and often put the same question to both, which must agree on
 * precedence, visibility and names. The fixture fixes the locale, the desktop and the set of
 * running programs, so the machine running the tests does not sway the results. The last tests
 * cover the list's delivery across threads and the icons, which are looked up through a checker
 * and then kept.
 */
#include "Platform/Linux/AppListProvider.h"
#include "Platform/Linux/DesktopAppIcons.h"
#include "Platform/Linux/WorkspaceAppInstallChecker.h"
#include "Support/EventLoop.h"
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vimo;

namespace {

// An application entry with these keys after its name.
QByteArray entry(const QByteArray& name, const QByteArray& keys) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\n" + keys;
}

// The program is the name in lower case, so app("Mail") runs "mail"; the thread test counts on
// that to see it as running. Extra keys are appended as they are and must bring their own
// newlines.
QByteArray app(const QByteArray& name, const QByteArray& extra = {}) {
    return entry(name, "Exec=" + name.toLower() + "\n" + extra);
}

// Three data dirs in XDG order: the user's, then two system ones.
class InstalledAppsTest : public ::testing::Test {
protected:
    // The relative path may hold subfolders. As the assertion ends only this helper, a failed
    // write is reported but the test goes on.
    void put(const test::TempDir& dir, const QString& relative, const QByteArray& contents) {
        ASSERT_TRUE(dir.write(QStringLiteral("applications/") + relative, contents));
    }
    QStringList roots() const { return {user.path(), system.path(), vendor.path()}; }
    // Returned by value with its settings open, so a test can change the roots, locale, desktops
    // or running programs of its own copy before scanning. Nothing counts as running unless a test
    // says so.
    AppListProvider provider() const {
        AppListProvider p;
        p.roots = roots();
        p.runningExecutables = [] { return QSet<QString>(); };
        p.locale = QStringLiteral("C");
        p.currentDesktops = {QStringLiteral("GNOME")};
        return p;
    }
    // Must use the same folders, locale and desktop as provider(), or comparing the answers of the
    // two would prove nothing.
    WorkspaceAppInstallChecker checker() const {
        WorkspaceAppInstallChecker c;
        c.dataDirs = roots();
        c.locale = QStringLiteral("C");
        c.currentDesktops = {QStringLiteral("GNOME")};
        return c;
    }
    // The scan orders by name; sorting by id here keeps the expected lists independent of what the
    // entries are called.
    static QStringList ids(const QList<InstalledApp>& apps) {
        QStringList list;
        for (const InstalledApp& a : apps)
            list.append(a.app.bundleID);
        list.sort();
        return list;
    }
    // An id that is not listed gives nullopt, which the tests also use as the answer expected from
    // the checker.
    static std::optional<InstalledApp> find(const QList<InstalledApp>& apps, const QString& id) {
        for (const InstalledApp& a : apps)
            if (a.app.bundleID == id)
                return a;
        return std::nullopt;
    }

    test::TempDir user, system, vendor;
};

} // namespace

// "editor" is in all three folders and takes the user's name; "mail" is only in the last two and
// takes the system's.
TEST_F(InstalledAppsTest, TheFirstDataDirHoldingAnIdDecidesIt) {
    put(system, QStringLiteral("editor.desktop"), app("System Editor"));
    put(vendor, QStringLiteral("editor.desktop"), app("Vendor Editor"));
    put(user, QStringLiteral("editor.desktop"), app("My Editor"));
    put(system, QStringLiteral("mail.desktop"), app("System Mail"));
    put(vendor, QStringLiteral("mail.desktop"), app("Vendor Mail"));
    // The user's copy hides or takes the entry off the menu everywhere.
    put(system, QStringLiteral("gone.desktop"), app("Gone"));
    put(user, QStringLiteral("gone.desktop"), "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
    put(system, QStringLiteral("quiet.desktop"), app("Quiet"));
    // A copy that is not shown still settles the id: the search must end there and not fall
    // through to the visible system entry.
    put(user, QStringLiteral("quiet.desktop"), app("Quiet", "NoDisplay=true\n"));
    // Within one dir, a file directly in "applications" beats a subfolder's file of the same id.
    put(system, QStringLiteral("kde-konsole.desktop"), app("Flat Konsole"));
    // The folder separator turns into a dash, so this file and the one before it both claim the id
    // kde-konsole.
    put(system, QStringLiteral("kde/konsole.desktop"), app("Folder Konsole"));

    const QList<InstalledApp> apps = provider().scan();
    EXPECT_EQ(ids(apps), (QStringList{"editor", "kde-konsole", "mail"}));
    EXPECT_EQ(find(apps, QStringLiteral("editor"))->app.name, QStringLiteral("My Editor"));
    EXPECT_EQ(find(apps, QStringLiteral("mail"))->app.name, QStringLiteral("System Mail"));
    EXPECT_EQ(find(apps, QStringLiteral("kde-konsole"))->app.name, QStringLiteral("Flat Konsole"));

    // The checker looks the same ids up file by file and must come to the same answers.
    const WorkspaceAppInstallChecker c = checker();
    // "gone" and "quiet" are absent from the scan, so for them the checker has to report neither
    // an installation nor a name.
    for (const char* id : {"editor", "mail", "kde-konsole", "gone", "quiet"}) {
        const std::optional<InstalledApp> listed = find(apps, QString::fromLatin1(id));
        EXPECT_EQ(c.isInstalled(QString::fromLatin1(id)), listed.has_value()) << id;
        EXPECT_EQ(c.displayName(QString::fromLatin1(id)),
                  listed ? std::optional(listed->app.name) : std::optional<QString>())
            << id;
    }
}

TEST_F(InstalledAppsTest, SubfoldersOneLevelDownGiveDashedIdsAndDeeperOnesAreNotRead) {
    put(system, QStringLiteral("kde4/konsole.desktop"), app("Konsole"));
    // "a/b-c" and "a-b/c" both spell the id a-b-c. The scan and the lookup have to settle on the
    // same file, the one split at the first dash, or a listed application would change its name
    // when looked up.
    put(system, QStringLiteral("a/b-c.desktop"), app("First Split"));
    put(system, QStringLiteral("a-b/c.desktop"), app("Second Split"));
    put(system, QStringLiteral("games/arcade/pong.desktop"), app("Pong"));
    // A leading dot on a folder or a file keeps it out, and so does a suffix in capitals.
    put(system, QStringLiteral(".hidden/secret.desktop"), app("Hidden Folder"));
    put(system, QStringLiteral(".dotfile.desktop"), app("Dot File"));
    put(system, QStringLiteral("UPPER.DESKTOP"), app("Wrong Suffix"));

    const QList<InstalledApp> apps = provider().scan();
    EXPECT_EQ(ids(apps), (QStringList{"a-b-c", "kde4-konsole"}));
    EXPECT_EQ(find(apps, QStringLiteral("a-b-c"))->app.name, QStringLiteral("First Split"));

    // The lookup starts from the id and has to work back to a folder and a file, trying the places
    // where a dash may stand for a separator.
    const WorkspaceAppInstallChecker c = checker();
    EXPECT_EQ(c.displayName(QStringLiteral("kde4-konsole")), QStringLiteral("Konsole"));
    EXPECT_EQ(c.displayName(QStringLiteral("a-b-c")), QStringLiteral("First Split"));
    // The pong file does exist two levels down, so this shows the depth limit and not a missing
    // file. "konsole" fails because the folder is part of the id.
    for (const char* id : {"games-arcade-pong", ".hidden-secret", ".dotfile", "UPPER", "konsole"})
        EXPECT_FALSE(c.isInstalled(QString::fromLatin1(id))) << id;
}

// Apart from "shown", each entry has one reason to be left out on some desktop or on all of them.
// The fixture's desktop is GNOME.
TEST_F(InstalledAppsTest, EntriesNotShownOrWithoutANameAreNotListed) {
    put(system, QStringLiteral("shown.desktop"), app("Shown"));
    put(system, QStringLiteral("nodisplay.desktop"), app("No Display", "NoDisplay=true\n"));
    put(system, QStringLiteral("hidden.desktop"), app("Hidden", "Hidden=true\n"));
    put(system, QStringLiteral("kdeonly.desktop"), app("KDE Only", "OnlyShowIn=KDE;LXQt;\n"));
    put(system, QStringLiteral("gnomeonly.desktop"), app("GNOME Only", "OnlyShowIn=Unity;GNOME;\n"));
    put(system, QStringLiteral("notgnome.desktop"), app("Not GNOME", "NotShowIn=GNOME;\n"));
    put(system, QStringLiteral("notkde.desktop"), app("Not KDE", "NotShowIn=KDE;\n"));
    put(system, QStringLiteral("link.desktop"), "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
    // Has a translated name but no plain one.
    put(system, QStringLiteral("noname.desktop"), "[Desktop Entry]\nType=Application\nName[de]=Nur Deutsch\nExec=x\n");
    put(system, QStringLiteral("emptyname.desktop"), "[Desktop Entry]\nType=Application\nName=\nExec=x\n");
    put(system, QStringLiteral("nogroup.desktop"), "Type=Application\nName=No Group\n");
    // Another entry's name in a later group is not the main group's.
    put(system, QStringLiteral("action.desktop"),
        "[Desktop Entry]\nType=Application\nExec=x\n[Desktop Action new]\nName=New Window\n");

    AppListProvider p = provider();
    // German is chosen for "noname": even where its only translation fits, the entry stays out for
    // want of a plain name.
    p.locale = QStringLiteral("de_DE.UTF-8");
    EXPECT_EQ(ids(p.scan()), (QStringList{"gnomeonly", "notkde", "shown"}));
    // On a desktop that names itself twice, either name counts; with none, OnlyShowIn entries are not shown.
    p.currentDesktops = {QStringLiteral("ubuntu"), QStringLiteral("KDE")};
    // KDE being among the names brings in "kdeonly" and shuts out "notkde"; GNOME is not, so the
    // two GNOME entries swap places.
    EXPECT_EQ(ids(p.scan()), (QStringList{"kdeonly", "notgnome", "shown"}));
    p.currentDesktops = {};
    // With no desktop named, no NotShowIn list can apply, so both of those entries appear.
    EXPECT_EQ(ids(p.scan()), (QStringList{"notgnome", "notkde", "shown"}));

    // The checker is back on GNOME, which is why "kdeonly" and "notgnome" belong to the missing
    // ones here.
    const WorkspaceAppInstallChecker c = checker();
    for (const char* id :
         {"nodisplay", "hidden", "kdeonly", "notgnome", "link", "noname", "emptyname", "nogroup", "action", "absent"})
        EXPECT_FALSE(c.isInstalled(QString::fromLatin1(id))) << id;
    EXPECT_TRUE(c.isInstalled(QStringLiteral("gnomeonly")));
}

TEST_F(InstalledAppsTest, NamesComeInTheMessageLocaleWithTheXdgFallbacks) {
    // The keys leave gaps on purpose: there is no de_CH, no sr_ME and no sr_RS without a modifier,
    // so those locales have to fall back step by step.
    put(system, QStringLiteral("files.desktop"),
        "[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\nName[de_AT]=Dateien (AT)\n"
        "Name[sr]=Datoteke\nName[sr@latin]=Datoteke (latin)\nName[sr_RS@latin]=Datoteke (RS latin)\n"
        "Name[fr]=\nExec=nautilus\n");
    struct Case {
        const char* locale;
        const char* name;
    };
    // The encoding plays no part in the choice. For sr_ME@latin no key has that country, and
    // sr@latin is taken before plain sr, so the modifier outlives the country.
    const Case cases[] = {
        {"de_AT.UTF-8", "Dateien (AT)"},
        {"de_CH.UTF-8", "Dateien"},
        {"de", "Dateien"},
        {"sr_RS.UTF-8@latin", "Datoteke (RS latin)"},
        {"sr_ME@latin", "Datoteke (latin)"},
        {"sr_RS", "Datoteke"},
        {"fr_FR.UTF-8", "Files"}, // an empty translation is none
        {"C", "Files"},
        {"POSIX", "Files"},
        {"C.UTF-8", "Files"},
        {"", "Files"},
        {"ja_JP", "Files"},
    };
    for (const Case& c : cases) {
        AppListProvider p = provider();
        p.locale = QString::fromLatin1(c.locale);
        // value(0) gives an empty application when the scan finds nothing, so a failure shows up
        // as a wrong name and not as a read past the end.
        EXPECT_EQ(p.scan().value(0).app.name, QString::fromUtf8(c.name)) << c.locale;
        // The lookup reads names on its own path, so each locale is put to it as well.
        WorkspaceAppInstallChecker lookup = checker();
        lookup.locale = p.locale;
        EXPECT_EQ(lookup.displayName(QStringLiteral("files")), QString::fromUtf8(c.name)) << c.locale;
    }
}

// The files are spread over three folders, so the order has to hold for the merged list and not
// just within each folder.
TEST_F(InstalledAppsTest, TheListIsSortedByNameIgnoringCase) {
    put(system, QStringLiteral("zoom.desktop"), app("Zoom"));
    put(system, QStringLiteral("adobe.desktop"), app("adobe"));
    put(user, QStringLiteral("mail.desktop"), app("Mail"));
    put(vendor, QStringLiteral("Banana.desktop"), app("banana"));
    QStringList names;
    for (const InstalledApp& a : provider().scan())
        names.append(a.app.name);
    // Comparing by character code would put "Mail" and "Zoom" first, as capitals come before small
    // letters.
    EXPECT_EQ(names, (QStringList{"adobe", "banana", "Mail", "Zoom"}));
}

TEST_F(InstalledAppsTest, RunningMeansARunningExecutableHasTheNameOfExecOrTryExec) {
    // "konsole" has to be found behind "env", an assignment and quotes. "wrapped" starts a shell,
    // so only its TryExec names the real program.
    const std::pair<const char*, QByteArray> entries[] = {
        {"slack", entry("Slack", "Exec=/usr/bin/slack %U\n")},
        {"konsole", entry("Konsole", "Exec=env QT_SCALE=1 \"/usr/bin/konsole\" --new\n")},
        {"wrapped", entry("Wrapped", "TryExec=wrapped-bin\nExec=sh -c \"wrapped-bin --x\"\n")},
        {"script", entry("Script", "Exec=python3 /usr/share/script/main.py\n")},
        {"flatpak", entry("Flatpak App", "Exec=/usr/bin/flatpak run org.example.App\n")},
        {"idle", entry("Idle", "Exec=idle\n")},
    };
    for (const auto& [id, contents] : entries)
        put(system, QString::fromLatin1(id) + QStringLiteral(".desktop"), contents);
    AppListProvider p = provider();
    // The set holds "Idle" while the entry runs "idle", so a comparison that ignored case would
    // wrongly list it.
    p.runningExecutables = [] {
        return QSet<QString>{"slack", "konsole", "wrapped-bin", "sh", "python3", "flatpak", "Idle"};
    };
    QStringList running;
    for (const InstalledApp& a : p.scan())
        if (a.running)
            running.append(a.app.bundleID);
    // The scan comes in order of name, so the ids are sorted before comparing.
    running.sort();
    // A shell, an interpreter or flatpak running says nothing about the application it would start.
    EXPECT_EQ(running, (QStringList{"konsole", "slack", "wrapped"}));
}

TEST_F(InstalledAppsTest, MissingFoldersGiveTheOthersApplications) {
    put(vendor, QStringLiteral("mail.desktop"), app("Mail"));
    AppListProvider p = provider();
    // The one good folder stands between two missing ones, so a bad folder must stop neither the
    // scan before it nor the scan after it.
    p.roots = {user.path() + QStringLiteral("/absent"), vendor.path(), QStringLiteral("/nonexistent/vimo")};
    EXPECT_EQ(ids(p.scan()), (QStringList{"mail"}));
    // Here the data folder exists, but "applications" in it is a plain file; that has to count as
    // an empty folder, not as an error.
    ASSERT_TRUE(user.write(QStringLiteral("applications"), "a file, not a folder"));
    p.roots = {user.path(), vendor.path()};
    EXPECT_EQ(ids(p.scan()), (QStringList{"mail"}));
}

TEST_F(InstalledAppsTest, PresetsCountAsInstalledThroughTheirDesktopIdsNamedByThatEntry) {
    put(system, QStringLiteral("com.slack.Slack.desktop"), app("Slack (Flatpak)"));
    // This packaging is installed but not shown, so the preset has to move on to the native one,
    // whose name is then the answer.
    put(system, QStringLiteral("org.keepassxc.KeePassXC.desktop"), app("KeePassXC", "NoDisplay=true\n"));
    put(system, QStringLiteral("keepassxc.desktop"), app("KeePassXC Native"));
    const WorkspaceAppInstallChecker c = checker();
    struct Case {
        const char* id;
        std::optional<QString> name;
    };
    // "slack" is asked for though only com.slack.Slack.desktop exists: the id leads to its preset,
    // and the preset to the packaging that is there.
    const Case cases[] = {
        {"com.tinyspeck.slackmacgap", QStringLiteral("Slack (Flatpak)")}, // the preset's macOS identifier
        {"slack", QStringLiteral("Slack (Flatpak)")},                     // a desktop id of another packaging
        {"com.slack.Slack", QStringLiteral("Slack (Flatpak)")},
        {"org.keepassxc.keepassxc", QStringLiteral("KeePassXC Native")}, // the first shown packaging answers
        {"com.hnc.Discord", std::nullopt},                               // no packaging installed
        {"com.openai.chat", std::nullopt},                               // no Linux build
        {"", std::nullopt},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c.displayName(QString::fromLatin1(k.id)), k.name) << k.id;
        EXPECT_EQ(c.isInstalled(QString::fromLatin1(k.id)), k.name.has_value()) << k.id;
    }
    // The answer repeats the identifiers as they were asked, so the preset comes back under its
    // own id and not as com.slack.Slack.
    EXPECT_EQ(c.installedBundleIDs({"com.tinyspeck.slackmacgap", "com.hnc.Discord", "keepassxc"}),
              (QSet<QString>{"com.tinyspeck.slackmacgap", "keepassxc"}));
    // The scan lists entries by their own ids; the preset identifier is not invented for them.
    EXPECT_EQ(ids(provider().scan()), (QStringList{"com.slack.Slack", "keepassxc"}));
}

TEST_F(InstalledAppsTest, TheCheckerSeesInstallsAndRemovalsAtOnce) {
    // One checker, made before any file exists, serves the whole test, so each answer has to come
    // from the folders as they are at that moment.
    const WorkspaceAppInstallChecker c = checker();
    EXPECT_FALSE(c.isInstalled(QStringLiteral("mail")));
    put(vendor, QStringLiteral("mail.desktop"), app("Mail"));
    EXPECT_EQ(c.displayName(QStringLiteral("mail")), QStringLiteral("Mail"));
    put(user, QStringLiteral("mail.desktop"), app("Renamed Mail"));
    // A name kept from the previous lookup would still be "Mail"; the user's new copy has to take
    // over from the vendor's.
    EXPECT_EQ(c.displayName(QStringLiteral("mail")), QStringLiteral("Renamed Mail"));
    // Both copies have to go: with only the user's removed, the vendor's would answer again.
    ASSERT_TRUE(QFile::remove(user.path() + QStringLiteral("/applications/mail.desktop")));
    ASSERT_TRUE(QFile::remove(vendor.path() + QStringLiteral("/applications/mail.desktop")));
    EXPECT_FALSE(c.isInstalled(QStringLiteral("mail")));
}

TEST_F(InstalledAppsTest, IdentifiersThatCannotNameADesktopFileFindNothing) {
    // Stored identifiers come from a settings file anyone may edit; none may lead the lookup outside the folders.
    ASSERT_TRUE(system.write(QStringLiteral("outside.desktop"), app("Outside")));
    put(system, QStringLiteral("sub/inner.desktop"), app("Inner"));
    put(system, QStringLiteral(".hidden.desktop"), app("Hidden"));
    const WorkspaceAppInstallChecker c = checker();
    // "sub/inner" is the true path of an entry but not its id, and "sub/../../outside" takes a
    // detour to the same outside file.
    for (const char* id : {"../outside", "sub/inner", "/etc/passwd", ".hidden", "..", "sub/../../outside"})
        EXPECT_FALSE(c.isInstalled(QString::fromLatin1(id))) << id;
    // Built from pieces because a null character would end a plain C string, leaving only "sub" to
    // be tested.
    EXPECT_FALSE(c.isInstalled(QStringLiteral("sub") + QChar(0) + QStringLiteral("inner")));
    // The proper id finds the entry, which shows that the refusals above are due to how the
    // identifiers are spelled.
    EXPECT_TRUE(c.isInstalled(QStringLiteral("sub-inner")));
    // A FIFO where an entry would be is no entry, and reading it never blocks.
    const QString fifo = system.path() + QStringLiteral("/applications/pipe.desktop");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hang the test. The result is asserted because without the FIFO the next check
    // would pass for nothing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(c.isInstalled(QStringLiteral("pipe")));
    EXPECT_EQ(ids(provider().scan()), (QStringList{"sub-inner"}));
}

TEST_F(InstalledAppsTest, TheListArrivesOnTheContextsThreadFromAScanOnAnother) {
    put(system, QStringLiteral("mail.desktop"), app("Mail"));
    AppListProvider p = provider();
    // The callback holds its own reference, so the slot it writes on the scan's thread stays alive
    // there. The test reads it only after the list has arrived.
    auto scanThread = std::make_shared<QThread*>(nullptr);
    p.runningExecutables = [scanThread] {
        *scanThread = QThread::currentThread();
        // Matches the program of app("Mail"), so the entry expected below is marked as running.
        return QSet<QString>{"mail"};
    };
    QObject context;
    std::optional<QList<InstalledApp>> result;
    QThread* completionThread = nullptr;
    p.installedApps(&context, [&](QList<InstalledApp> apps) {
        completionThread = QThread::currentThread();
        result = std::move(apps);
    });
    EXPECT_FALSE(result.has_value()); // never within the call
    // The list is delivered through this thread's event loop, so the loop has to turn while
    // waiting. This is an assertion because the next line reads the result.
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, (QList<InstalledApp>{{AppRef{"mail", "Mail"}, true}}));
    EXPECT_EQ(completionThread, QThread::currentThread());
    EXPECT_NE(*scanThread, QThread::currentThread());
}

TEST_F(InstalledAppsTest, AListWhoseContextIsGoneIsDropped) {
    put(system, QStringLiteral("mail.desktop"), app("Mail"));
    bool called = false;
    auto context = std::make_unique<QObject>();
    // The provider is a temporary that is gone when this statement ends, so a scan still under way
    // must not lean on it.
    provider().installedApps(context.get(), [&](QList<InstalledApp>) { called = true; });
    // No events have been processed since the call, so the context dies before the list can have
    // been delivered.
    context.reset();
    // First the pool's work has to end, then the queued events have to run. Checked any earlier,
    // the flag could be false merely because the scan had not finished.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(called);
}

// Icons need a GUI application: a theme is set up in the test's own folder.
TEST_F(InstalledAppsTest, IconsComeFromTheThemeOrAnAbsolutePathAndAreKeptPerId) {
    test::TempDir themes;
    // The index has to name the folder "apps/32", as the theme finds its images through that list;
    // the image saved below goes there.
    ASSERT_TRUE(themes.write(QStringLiteral("vimotest/index.theme"),
                             "[Icon Theme]\nName=vimotest\nDirectories=apps/32\n[apps/32]\nSize=32\nType=Fixed\n"));
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QDir().mkpath(themes.file(QStringLiteral("vimotest/apps/32")));
    ASSERT_TRUE(image.save(themes.file(QStringLiteral("vimotest/apps/32/mail-app.png"))));
    ASSERT_TRUE(image.save(themes.file(QStringLiteral("direct.png"))));
    // The search paths and the theme name hold for the whole process, so they are noted here and
    // put back at the end for the tests that follow.
    const QStringList oldPaths = QIcon::themeSearchPaths();
    const QString oldTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("vimotest"));

    // Four cases: an icon named in the theme, one given by absolute path, an entry without an icon
    // key, and a name the theme does not have.
    put(system, QStringLiteral("mail.desktop"), app("Mail", "Icon=mail-app\n"));
    put(system, QStringLiteral("direct.desktop"), app("Direct", "Icon=" + themes.file("direct.png").toUtf8() + "\n"));
    put(system, QStringLiteral("plain.desktop"), app("Plain"));
    put(system, QStringLiteral("unknown.desktop"), app("Unknown", "Icon=no-such-icon\n"));
    DesktopAppIcons icons(checker());
    // This first request also makes the icon a kept one; the last check, after the file is
    // removed, depends on it.
    EXPECT_FALSE(icons.icon(QStringLiteral("mail")).isNull());
    EXPECT_FALSE(icons.icon(QStringLiteral("direct")).pixmap(16, 16).isNull());
    EXPECT_TRUE(icons.icon(QStringLiteral("plain")).isNull());
    // An icon object may be non-null and still have nothing to draw, so the pixmap is what tells.
    EXPECT_TRUE(icons.icon(QStringLiteral("unknown")).pixmap(16, 16).isNull());
    EXPECT_TRUE(icons.icon(QStringLiteral("absent")).isNull());
    // Kept: asked again after the entry went, the same icon answers without a lookup.
    ASSERT_TRUE(QFile::remove(system.path() + QStringLiteral("/applications/mail.desktop")));
    EXPECT_FALSE(icons.icon(QStringLiteral("mail")).isNull());

    QIcon::setThemeSearchPaths(oldPaths);
    QIcon::setThemeName(oldTheme);
}
